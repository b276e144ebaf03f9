/*
 * Passes MessageBoxW to a handler the program registers or, when none is set, writes one "caption:
 * text" line to the debug output and to stderr, then returns a fixed answer. The handler and its
 * context are read together under the mutex and called after it is released, so a handler may
 * itself install another handler.
 */
#include "winc/user.h"

#include "debug_output.h"
#include "winc/testing.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct handler_slot {
    winc_message_box_handler handler = nullptr;
    void* ctx = nullptr;
};

std::mutex handler_mutex;
handler_slot slot;

// Nobody can answer, so take the answer that does least: cancel where the
// box offers it, else the negative or only button.
int unattended_answer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

void write_stderr(const std::string& line)
{
    const char* p = line.data();
    size_t n = line.size();
    while (n > 0) {
        ssize_t w = write(STDERR_FILENO, p, n);
        // EINTR retries the same write; any other error drops the rest of the line, and the box
        // still returns its answer.
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

} // namespace

extern "C" {

void winc_set_message_box_handler(winc_message_box_handler handler, void* ctx)
{
    std::lock_guard lock(handler_mutex);
    // Clearing the handler clears its context too, so the slot never keeps a context without its
    // handler.
    slot = {handler, handler ? ctx : nullptr};
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    handler_slot s;
    {
        std::lock_guard lock(handler_mutex);
        s = slot;
    }
    if (s.handler) return s.handler(owner, text, caption, type, s.ctx);

    // Windows titles a box without caption "Error".
    std::string line = winc::detail::diagnostic_utf8(caption ? caption : u"Error") + ": " +
                       winc::detail::diagnostic_utf8(text) + "\n";
    winc::detail::write_debug_output(line.c_str());
    // Skipped when debug_output_is_stderr() reports that the debug output is stderr, so the line
    // is not written there twice.
    if (!winc::detail::debug_output_is_stderr()) write_stderr(line);
    return unattended_answer(type);
}

} // extern "C"

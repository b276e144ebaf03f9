/*
 * Sends diagnostic text to one destination: the function installed by winc_set_debug_sink, else
 * the target named by WINC_DEBUG_OUTPUT, else nowhere. current_sink copies the slot under
 * sink_mutex and the sink is called after the lock is dropped, so a sink may itself call
 * winc_set_debug_sink. OutputDebugStringW first converts its UTF-16 text with diagnostic_utf8.
 */
#include "debug_output.h"

#include "winc/system.h"
#include "winc/testing.h"
#include "winc/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct sink_slot {
    void (*sink)(const char*, void*) = nullptr;
    void* ctx = nullptr;
};

// Both trivially destructible, so output from exit-time destructors still works.
std::mutex sink_mutex;
sink_slot sink;

sink_slot current_sink()
{
    std::lock_guard lock(sink_mutex);
    return sink;
}

// Retries short writes and EINTR until every byte is written; any other error drops the rest
// silently.
void write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= size_t(w);
    }
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

namespace winc::detail {

void write_debug_output(const char* utf8)
{
    if (!utf8 || !*utf8) return;
    if (sink_slot s = current_sink(); s.sink) {
        s.sink(utf8, s.ctx);
        return;
    }
    const char* target = std::getenv("WINC_DEBUG_OUTPUT");
    if (!target || !*target) return;
    if (std::strcmp(target, "stderr") == 0) {
        write_all(STDERR_FILENO, utf8, std::strlen(utf8));
        return;
    }
    // Opened per call: no state to lose when static destructors have run.
    int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    write_all(fd, utf8, std::strlen(utf8));
    close(fd);
}

bool debug_output_is_stderr()
{
    if (current_sink().sink) return false;
    const char* target = std::getenv("WINC_DEBUG_OUTPUT");
    return target && std::strcmp(target, "stderr") == 0;
}

std::string diagnostic_utf8(const char16_t* text)
{
    if (!text) return {};
    std::u16string clean(text);
    for (size_t i = 0; i < clean.size(); ++i) {
        // A valid pair is stepped over as a unit. For example, D83D DE00 is kept, while a lone
        // DC00 or a trailing D83D becomes U+FFFD.
        if (is_high_surrogate(clean[i]) && i + 1 < clean.size() && is_low_surrogate(clean[i + 1]))
            ++i;
        else if (is_high_surrogate(clean[i]) || is_low_surrogate(clean[i]))
            clean[i] = u'\uFFFD';
    }
    return winc::utf16_to_utf8(clean);
}

} // namespace winc::detail

extern "C" {

void winc_set_debug_sink(void (*sink_function)(const char* utf8, void* ctx), void* ctx)
{
    std::lock_guard lock(sink_mutex);
    // The context is cleared along with the function, so removing the sink leaves no stale pointer
    // behind.
    sink = {sink_function, sink_function ? ctx : nullptr};
}

void OutputDebugStringA(LPCSTR text)
{
    winc::detail::write_debug_output(text);
}

void OutputDebugStringW(LPCWSTR text)
{
    if (text) winc::detail::write_debug_output(winc::detail::diagnostic_utf8(text).c_str());
}

} // extern "C"

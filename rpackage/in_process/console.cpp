#include "in_process/console.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "dispatch/host_thread.h"
#include "dispatch/r_stack_bounds.h"
#include "in_process/commands.h"
#include "in_process/host_queue_service.h"
#include "in_process/top_level_interrupts.h"
#include "r/r_api.h"
#include "r/r_text.h"

#include "winc/system.h"
#include "winc/user.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

// Exported by R, declared only in a header meant for graphics devices.
extern "C" int R_interrupts_pending;

namespace tess::r {
namespace {

// The command last given to R; its variable is bound while it runs.
int command_in_flight = 0;

bool command_still_running()
{
    if (command_in_flight <= 0) return false;
    const std::string name = ".tess_cmd" + std::to_string(command_in_flight);
    if (Rf_findVarInFrame(R_GlobalEnv, Rf_install(name.c_str())) != R_UnboundValue) return true;
    command_in_flight = 0;
    return false;
}

bool hand_baton_to_host(const char* prompt)
{
    try {
        queue_message request = queue_message::input_request(utf8_to_wide(prompt ? prompt : ""));
        call_dispatcher::instance().to_host.push(request);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

int read_console(const char* prompt, unsigned char* buffer, int length, int)
{
    if (command_still_running() || length < 2) return 0;
    watch_top_level_interrupts();
    if (!hand_baton_to_host(prompt)) return 0;
    message_queue& to_r = call_dispatcher::instance().to_r;
    const int woke = wait_pumping(to_r.event(), nullptr);
    adopt_r_stack_bounds();
    if (woke == -1) return 0;
    queue_message m;
    if (!to_r.pop(m, 0) || m.kind() != command_to_run) return 0;
    const int n = m.command_number();
    const std::string line = n > 0 ? command_wrapper_line(n) : std::string("\n");
    const size_t copied = std::min(line.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, line.data(), copied);
    buffer[copied] = 0;
    command_in_flight = n;
    return 1;
}

void write_console(const char* text, int length, int output_type)
{
    if (length <= 0 || !text) return;
    const std::string piece(text, static_cast<size_t>(length));
    // A forked child has no host thread to serve the queue, whose lock the
    // fork may have copied held: its text goes to its own error stream.
    if (!host_thread_exists()) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, piece.data(), piece.size());
        return;
    }
    void* host = current_host();
    if (!host) {
        if (output_type != 0) OutputDebugStringA(piece.c_str());
        return;
    }
    const int severity = output_type == 0 || output_type == 1 ? 0 : output_type;
    try {
        const wide_string wide = utf8_to_wide(piece);
        if (on_host_thread()) {
            host_message(host, wide.c_str(), severity);
        } else {
            queue_message message = queue_message::text_for_host(severity == 0 ? '0' : '2', wide);
            call_dispatcher::instance().to_host.push(message);
        }
    } catch (...) {
    }
    if (severity != 0) OutputDebugStringA(piece.c_str());
}

void check_user_break()
{
    // The host's break is asked on the R thread only: R work on the host
    // thread holds interrupts off, and R serves them where it runs.
    if (on_host_thread()) return;
    void* host = current_host();
    if (!R_interrupts_pending && host && host_poll_break(host)) R_interrupts_pending = 1;
}

void show_message(const char* text)
{
    const wide_string wide = utf8_to_wide(text ? text : "");
    MessageBoxW(nullptr, wide.c_str(), nullptr, MB_OK);
}

int yes_no_cancel(const char* text)
{
    const wide_string wide = utf8_to_wide(text ? text : "");
    switch (MessageBoxW(nullptr, wide.c_str(), u"R scripting", MB_YESNOCANCEL)) {
    case IDYES:
        return 1;
    case IDNO:
        return -1;
    default:
        return 0;
    }
}

} // namespace tess::r

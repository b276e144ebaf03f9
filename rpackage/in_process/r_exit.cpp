#include "in_process/r_exit.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "dispatch/host_thread.h"
#include "host_object_layout.h"
#include "r/r_api.h"
#include "r/r_text.h"

#include <R_ext/RStartup.h>
#include <Rembedded.h>
#include <cstdio>
#include <string>
#include <unistd.h>

#define R_INTERFACE_PTRS 1
#include <Rinterface.h>

// Exported by R, not declared in its headers.
extern "C" void R_dot_Last(void);

namespace tess::r {
namespace {

[[noreturn]] void end_process(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

// Host thread. The host learns that R ended, and with which status, before
// the process ends: R may have ended in the middle of a tool run, which the
// host must not take for a success.
[[noreturn]] void end_host(int status)
{
    if (void* host = current_host()) {
        try {
            host_message(host, utf8_to_wide(std::to_string(status)).c_str(), r_ended_severity);
        } catch (...) {
        }
    }
    end_process(status);
}

[[noreturn]] void clean_up(SA_TYPE save_action, int status, int run_last)
{
    // Nobody can answer a question here: asking means not saving.
    if (save_action == SA_DEFAULT || save_action == SA_SAVEASK) save_action = SA_NOSAVE;
    if (run_last) R_dot_Last();
    if (save_action == SA_SAVE) R_SaveGlobalEnv();
    R_RunExitFinalizers();
    Rf_KillAllDevices();
    R_CleanTempDir();
    if (on_host_thread()) end_host(status);
    // The host thread still has text of R's in its queue: it ends the
    // process once it has delivered everything queued before.
    try {
        run_on_host([status] { end_host(status); });
    } catch (...) {
    }
    end_process(status);
}

[[noreturn]] void suicide(const char* message)
{
    std::fprintf(stderr, "Fatal error: %s\n", message ? message : "");
    end_process(2);
}

} // namespace

void install_r_exit_hooks()
{
    ptr_R_CleanUp = clean_up;
    ptr_R_Suicide = suicide;
}

} // namespace tess::r

#include "host_api.h"

#include "entry/nuvex_host_api.h"
#include "entry/process_mode.h"

#include "winc/platform.h"

namespace tess {

std::atomic<bool> in_process_mode{false};

} // namespace tess

extern "C" tess::host_api* api(bool in_process)
{
    tess::in_process_mode = in_process;
    // In the host's process COM belongs to the host, whose thread already has it.
    if (in_process) return tess::nuvex_host_api_object();
    // Once per process, on the thread of the first such call; a failure is
    // final for every later standalone call, on any thread.
    static const HRESULT com_init_result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return FAILED(com_init_result) ? nullptr : tess::nuvex_host_api_object();
}

#include "datasets/gdal_worker_messages.h"

#include <cpl_error.h>

#include <mutex>
#include <thread>

namespace host {
namespace {

struct relay_state {
    std::mutex lock;
    CPLErrorHandler next = nullptr; // the process's handler before the relay
    int keepers = 0;
    std::vector<std::string> kept;
};

// Never destroyed: GDAL's threads may report during static destruction.
relay_state& state()
{
    static relay_state* instance = new relay_state;
    return *instance;
}

void CPL_STDCALL relay(CPLErr level, CPLErrorNum number, const char* message)
{
    CPLErrorHandler next = nullptr;
    {
        std::lock_guard guard(state().lock);
        if (level != CE_Debug && state().keepers > 0) {
            if (level >= CE_Failure && message != nullptr) {
                try {
                    state().kept.emplace_back(message);
                } catch (...) {
                    // A message lost for want of memory; the failure is reported anyway.
                }
            }
            return;
        }
        next = state().next;
    }
    // The relay is installed with the next handler's user data, so that
    // handler finds its own.
    if (next != nullptr) next(level, number, message);
}

} // namespace

gdal_worker_messages::gdal_worker_messages()
{
    bool first = false;
    {
        std::lock_guard guard(state().lock);
        first = state().keepers++ == 0;
        first_ = state().kept.size();
    }
    if (!first) return;
    // In front of the process's handler, also when something replaced the
    // relay since. The handler's user data is read on a thread with no
    // handler pushed (this one may have some). GDAL calls the handler under
    // a lock of its own, so the relay's lock is not held here.
    void* data = nullptr;
    std::thread([&] { data = CPLGetErrorHandlerUserData(); }).join();
    const CPLErrorHandler previous = CPLSetErrorHandlerEx(relay, data);
    if (previous == relay) return;
    std::lock_guard guard(state().lock);
    state().next = previous;
}

gdal_worker_messages::~gdal_worker_messages()
{
    std::lock_guard guard(state().lock);
    if (--state().keepers == 0) state().kept.clear();
}

std::vector<std::string> gdal_worker_messages::failures() const
{
    std::lock_guard guard(state().lock);
    const auto& kept = state().kept;
    return {kept.begin() + std::ptrdiff_t(std::min(first_, kept.size())), kept.end()};
}

} // namespace host

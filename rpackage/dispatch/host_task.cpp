/*
 * Gives each host task its own manual-reset event, runs the callable on the host thread, and
 * catches whatever it throws into failure before the event is set.
 */
#include "dispatch/host_task.h"

#include <new>
#include <utility>

namespace tess::r {

host_task::host_task(std::function<void()> f) : task(std::move(f))
{
    done_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done_event)
        throw std::bad_alloc();
}

host_task::~host_task() { CloseHandle(done_event); }

void host_task::run() noexcept
{
    try {
        task();
    } catch (...) {
        failure = std::current_exception();
    }
    SetEvent(done_event);
}

} // namespace tess::r

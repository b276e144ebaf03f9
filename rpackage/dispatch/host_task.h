// A callable handed to the host thread by a thread that waits for it to run.
#pragma once

#include "winc/kernel.h"

#include <exception>
#include <functional>

namespace tess::r {

struct host_task {
    // Throws std::bad_alloc when the event cannot be made: a task nobody can
    // signal must never be posted.
    explicit host_task(std::function<void()> f);
    host_task(const host_task&) = delete;
    host_task& operator=(const host_task&) = delete;
    ~host_task();

    // On the host thread: calls the task, keeps what it threw for the poster
    // (an empty task throws std::bad_function_call) and sets done_event, so
    // the poster is released whatever happens.
    void run() noexcept;

    std::function<void()> task;
    // Manual-reset, created non-signalled.
    HANDLE done_event = nullptr;
    std::exception_ptr failure;
};

} // namespace tess::r

// A host keeps one thread in the multithreaded apartment, so that objects can
// be created from threads that joined no apartment (the R thread). Shared
// with the test host, which stands in for this application.
#pragma once

#include "winc/com.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace tessellon {

// Returns once the worker has joined.
inline void start_free_threaded_worker()
{
    std::promise<void> joined;
    std::future<void> joined_yet = joined.get_future();
    std::thread([joined = std::move(joined)]() mutable {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        joined.set_value();
        std::mutex m;
        std::condition_variable never;
        std::unique_lock lock(m);
        never.wait(lock, [] { return false; });
    }).detach();
    joined_yet.wait();
}

} // namespace tessellon

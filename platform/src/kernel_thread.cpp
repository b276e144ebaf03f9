#include "winc/kernel.h"

#include "wait_engine.h"
#include "winc/errors.h"

#include <cerrno>
#include <ctime>
#include <functional>
#include <limits.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

using namespace winc::detail;

// R recurses deeply on its thread; the platform's 8 MiB is not enough.
constexpr size_t default_stack_size = size_t(64) << 20;
constexpr DWORD create_suspended = 0x4;

class thread_object final : public kernel_object {
public:
    bool signalled() const override { return ended; }

    DWORD thread_id = 0;
    bool ended = false;
    DWORD exit_code = STILL_ACTIVE;
};

struct start_block {
    std::function<DWORD()> body;
    std::shared_ptr<thread_object> thread;
    HANDLE self_closing = nullptr;  // _beginthread's handle, closed when the thread ends
};

// Marks the thread ended even when it leaves by unwinding (pthread_exit).
class end_guard {
public:
    explicit end_guard(start_block& b) : block_(b) {}
    end_guard(const end_guard&) = delete;
    end_guard& operator=(const end_guard&) = delete;
    ~end_guard()
    {
        {
            std::lock_guard lock(engine_mutex());
            block_.thread->ended = true;
            block_.thread->exit_code = code;
            block_.thread->wake_waiters();
        }
        if (block_.self_closing) close_handle(block_.self_closing);
    }
    DWORD code = 0;

private:
    start_block& block_;
};

void* thread_main(void* p)
{
    std::unique_ptr<start_block> block(static_cast<start_block*>(p));
    {
        std::lock_guard lock(engine_mutex());
        block->thread->thread_id = GetCurrentThreadId();
        block->thread->wake_waiters();
    }
    end_guard guard(*block);
    guard.code = block->body();
    return nullptr;
}

size_t stack_size_for(size_t requested)
{
    if (requested == 0) return default_stack_size;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t size = requested < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : requested;
    return (size + page - 1) / page * page;
}

// Starts the thread and returns its handle, or null with the last error set.
// With thread_id the caller waits until the thread has published its id.
HANDLE start_thread(std::function<DWORD()> body, size_t stack, DWORD flags, bool self_closing, DWORD* thread_id)
{
    if (!body || (flags & create_suspended)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<thread_object> thread;
    HANDLE handle = nullptr;
    std::unique_ptr<start_block> block;
    try {
        thread = std::make_shared<thread_object>();
        handle = insert_handle(thread);
        block = std::make_unique<start_block>(start_block{std::move(body), thread, self_closing ? handle : nullptr});
    } catch (const std::bad_alloc&) {
        if (handle) close_handle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        errno = ENOMEM;
        return nullptr;
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_attr_setstacksize(&attr, stack_size_for(stack));
    pthread_t id;
    if (rc == 0) rc = pthread_create(&id, &attr, thread_main, block.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        close_handle(handle);
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        errno = rc;
        return nullptr;
    }
    block.release();  // owned by the thread now

    if (thread_id) {
        std::condition_variable cv;
        std::unique_lock lock(engine_mutex());
        thread->add_waiter(&cv);
        cv.wait(lock, [&] { return thread->thread_id != 0; });
        thread->remove_waiter(&cv);
        *thread_id = thread->thread_id;
    }
    return handle;
}

// Windows reads the id from the thread's own block, and callers ask for it
// as if it cost nothing (the R package does on every routine call), while
// gettid is a system call: each thread asks the kernel once. The child of a
// fork asks again, since its one thread has an id of its own; this handler
// is installed at load, ahead of any a user of the id installs.
thread_local DWORD own_thread_id = 0;

void forget_own_thread_id() noexcept { own_thread_id = 0; }

[[maybe_unused]] const int fork_handler = pthread_atfork(nullptr, nullptr, forget_own_thread_id);

} // namespace

extern "C" {

DWORD GetCurrentThreadId()
{
    if (own_thread_id == 0) own_thread_id = static_cast<DWORD>(gettid());
    return own_thread_id;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

ULONGLONG GetTickCount64()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ULONGLONG(ts.tv_sec) * 1000u + ULONGLONG(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) pause();
    }
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uintptr_t _beginthread(void (*start)(void*), unsigned stack_size, void* arg)
{
    std::function<DWORD()> body;
    if (start) body = [start, arg]() -> DWORD { start(arg); return 0; };
    HANDLE h = start_thread(std::move(body), stack_size, 0, true, nullptr);
    return h ? reinterpret_cast<uintptr_t>(h) : uintptr_t(-1);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned (*start)(void*), void* arg, unsigned init_flags,
                         unsigned* thread_id)
{
    std::function<DWORD()> body;
    if (start) body = [start, arg]() -> DWORD { return start(arg); };
    DWORD id = 0;
    HANDLE h = start_thread(std::move(body), stack_size, init_flags, false, thread_id ? &id : nullptr);
    if (h && thread_id) *thread_id = id;
    return reinterpret_cast<uintptr_t>(h);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start, LPVOID arg,
                    DWORD creation_flags, LPDWORD thread_id)
{
    std::function<DWORD()> body;
    if (start) body = [start, arg]() -> DWORD { return start(arg); };
    return start_thread(std::move(body), stack_size, creation_flags & ~STACK_SIZE_PARAM_IS_A_RESERVATION, false,
                        thread_id);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code)
{
    std::lock_guard lock(engine_mutex());
    auto t = find_handle_as<thread_object>(thread);
    if (!t || !exit_code) {
        SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exit_code = t->ended ? t->exit_code : STILL_ACTIVE;
    return TRUE;
}

} // extern "C"

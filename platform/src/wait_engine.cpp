/*
 * Implements handle lookup and blocking waits over kernel objects and an optional input source,
 * all under the single engine mutex. The handle table holds shared references. wait_for takes its
 * own reference to each object and checks them with try_satisfy. If that fails it registers one
 * condition variable on every target and sleeps until wake_waiters or the deadline wakes it. Every
 * wakeup leads to a fresh check, so a spurious wakeup only costs another pass of the loop.
 */
#include "wait_engine.h"

#include "winc/errors.h"
#include "winc/kernel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <unordered_map>

namespace winc::detail {

namespace {

struct handle_table {
    std::unordered_map<uintptr_t, std::shared_ptr<kernel_object>> objects;
    // Kernel handles are multiples of 4 from 0x1000 up and never reused, so
    // a stale or invented handle is refused rather than reaching an object.
    uintptr_t next = 0x1000;
};

handle_table& handles()
{
    // Allocated and never deleted, so the table outlives static destruction just like the engine
    // mutex.
    static handle_table* table = new handle_table;
    return *table;
}

using clock = std::chrono::steady_clock;

// Registers one waiter on every target for the time it blocks.
class registration {
public:
    explicit registration(std::condition_variable* cv) : cv_(cv) {}
    registration(const registration&) = delete;
    registration& operator=(const registration&) = delete;
    // Runs when wait_for returns; because the registration is declared after the lock, the mutex
    // is still held here, as remove_waiter requires.
    ~registration()
    {
        for (wait_target* t : targets_) t->remove_waiter(cv_);
    }
    void add(wait_target& t)
    {
        t.add_waiter(cv_);
        targets_.push_back(&t);
    }
    bool empty() const { return targets_.empty(); }

private:
    std::condition_variable* cv_;
    std::vector<wait_target*> targets_;
};

struct wait_request {
    DWORD count;
    std::array<std::shared_ptr<kernel_object>, MAXIMUM_WAIT_OBJECTS> objects;
    bool wait_all;
    input_watch* input;
    DWORD wake_mask;

    bool input_ready() const { return input && input->input_ready(wake_mask); }

    // Objects come before input, lower indexes before higher, as on Windows.
    std::optional<DWORD> try_satisfy()
    {
        // Wait-all checks every object and the input before acquiring any of them, so a failed
        // check leaves every state untouched.
        if (wait_all) {
            for (DWORD i = 0; i < count; ++i)
                if (!objects[i]->signalled()) return std::nullopt;
            if (input && !input_ready()) return std::nullopt;
            for (DWORD i = 0; i < count; ++i) objects[i]->acquired();
            if (input) input->input_taken(wake_mask);
            return WAIT_OBJECT_0;
        }
        // Wait-any takes the first signalled object: with objects 0 and 2 both signalled, only 0
        // is acquired and WAIT_OBJECT_0 + 0 is returned; with count 2 and only the input ready,
        // the result is WAIT_OBJECT_0 + 2.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->signalled()) {
                objects[i]->acquired();
                return WAIT_OBJECT_0 + i;
            }
        }
        if (input_ready()) {
            input->input_taken(wake_mask);
            return WAIT_OBJECT_0 + count;
        }
        return std::nullopt;
    }
};

DWORD fail(DWORD error)
{
    SetLastError(error);
    return WAIT_FAILED;
}

} // namespace

std::mutex& engine_mutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

void wait_target::remove_waiter(std::condition_variable* cv)
{
    auto it = std::find(waiters_.begin(), waiters_.end(), cv);
    if (it != waiters_.end()) waiters_.erase(it);
}

void wait_target::wake_waiters()
{
    // Each condition variable is local to one wait_for call on one thread, so notify_one wakes
    // that waiter.
    for (std::condition_variable* cv : waiters_) cv->notify_one();
}

HANDLE insert_handle(std::shared_ptr<kernel_object> object)
{
    std::lock_guard lock(engine_mutex());
    handle_table& t = handles();
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

bool close_handle(HANDLE handle)
{
    // Declared before the lock, so the last reference, and with it any object destructor, is
    // dropped after the mutex is released.
    std::shared_ptr<kernel_object> last;  // released after the unlock
    std::lock_guard lock(engine_mutex());
    auto& objects = handles().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == objects.end()) return false;
    last = std::move(it->second);
    objects.erase(it);
    return true;
}

std::shared_ptr<kernel_object> find_handle(HANDLE handle)
{
    auto& objects = handles().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == objects.end() ? nullptr : it->second;
}

DWORD wait_for(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds, input_watch* input,
               DWORD wake_mask)
{
    // Zero handles is valid only for a pure input wait.
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles) || (count == 0 && !input))
        return fail(ERROR_INVALID_PARAMETER);

    // The deadline is fixed once, before waiting, so repeated wakeups do not extend the timeout.
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(milliseconds);
    std::condition_variable cv;
    std::unique_lock lock(engine_mutex());
    wait_request req{count, {}, wait_all, input, wake_mask};
    for (DWORD i = 0; i < count; ++i) {
        req.objects[i] = find_handle(handles[i]);
        // Failing here returns before any registration, so no waiter is left behind on the
        // targets.
        if (!req.objects[i]) return fail(ERROR_INVALID_HANDLE);
        // Taking one object twice in one wait-all has no meaning.
        if (wait_all)
            for (DWORD j = 0; j < i; ++j)
                if (req.objects[j] == req.objects[i]) return fail(ERROR_INVALID_PARAMETER);
    }

    registration reg(&cv);
    for (;;) {
        if (auto r = req.try_satisfy()) return *r;
        if (milliseconds == 0) return WAIT_TIMEOUT;
        // Registration happens once, and only after the first check fails with a nonzero timeout;
        // a zero timeout never touches the targets' waiter lists.
        if (reg.empty()) {
            for (DWORD i = 0; i < count; ++i) reg.add(*req.objects[i]);
            if (input) reg.add(input->input_target());
        }
        if (milliseconds == INFINITE) {
            cv.wait(lock);
        } else if (cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last check after the deadline catches a state that changed between the timeout
            // and reacquiring the mutex.
            if (auto r = req.try_satisfy()) return *r;
            return WAIT_TIMEOUT;
        }
    }
}

} // namespace winc::detail

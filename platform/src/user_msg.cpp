/*
 * Keeps one queue of posted messages per thread and a table of message-only windows, each bound to
 * its creating thread and window procedure. All of it sits in one user_state from state() and is
 * guarded by the wait engine's mutex, so a post that sets a queue's wake bits and wakes its
 * waiters is seen consistently by MsgWaitForMultipleObjects, which hands the thread's queue to
 * wait_for as its input watch. A thread gets its queue on its first call here that needs one, and
 * PostThreadMessageW reaches only threads that have one. At thread exit the queue and that
 * thread's windows are removed.
 */
#include "winc/user.h"

#include "wait_engine.h"
#include "winc/errors.h"

#include <algorithm>
#include <deque>
#include <new>
#include <unordered_map>

namespace {

using namespace winc::detail;

// A window filter of -1 matches only thread messages, those posted with a null window; see
// passes().
const HWND thread_messages_only = reinterpret_cast<HWND>(intptr_t(-1));

// A thread's posted messages and its wake bits; guarded by the engine mutex,
// so message waits and object waits see one consistent state.
class message_queue final : public input_watch {
public:
    explicit message_queue(DWORD owner) : owner(owner) {}

    wait_target& input_target() override { return waiters; }
    // These overrides let wait_for treat the queue as an input source: ready while a wake bit in
    // the mask is set, and taking input clears those bits.
    bool input_ready(DWORD wake_mask) const override { return (new_bits & wake_mask) != 0; }
    void input_taken(DWORD wake_mask) override { new_bits &= ~wake_mask; }

    bool post(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        // push_back can throw bad_alloc; it is caught so the failure reaches the caller as FALSE
        // with the last error set.
        try {
            messages.push_back(MSG{window, message, wparam, lparam, GetTickCount(), {}});
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        // The message is queued before waiters are woken, so a woken waiter finds it.
        raise();
        return true;
    }
    void raise()
    {
        new_bits |= QS_POSTMESSAGE;
        waiters.wake_waiters();
    }
    // A pending quit request counts as posted input even when the deque is empty.
    DWORD present_bits() const { return messages.empty() && !quit ? 0 : QS_POSTMESSAGE; }

    const DWORD owner;
    std::deque<MSG> messages;
    bool quit = false;
    int quit_code = 0;
    DWORD new_bits = 0;  // kinds of input posted since the thread last looked
    wait_target waiters;
};

struct window_record {
    WNDPROC procedure;
    DWORD owner;
};

struct user_state {
    std::unordered_map<DWORD, std::shared_ptr<message_queue>> queues;
    std::unordered_map<HWND, window_record> windows;
    // Handles come from a counter: the first window is 0x10000, the next 0x10010, and so on; a
    // destroyed window's handle is not handed out again.
    uintptr_t next_window = 0x10000;
};

user_state& state()
{
    // Allocated once and never deleted, so queue_holder destructors that run as threads exit still
    // find the maps.
    static user_state* s = new user_state;
    return *s;
}

// A thread's queue lives from its first use to the end of the thread; the
// thread's windows end with it.
class queue_holder {
public:
    queue_holder() = default;
    queue_holder(const queue_holder&) = delete;
    queue_holder& operator=(const queue_holder&) = delete;
    // Runs at thread exit under the engine mutex: removes the queue from the map and drops every
    // window the thread owns, so later posts to them fail with ERROR_INVALID_WINDOW_HANDLE.
    ~queue_holder()
    {
        if (!queue_) return;
        std::lock_guard lock(engine_mutex());
        user_state& s = state();
        s.queues.erase(queue_->owner);
        std::erase_if(s.windows, [&](const auto& w) { return w.second.owner == queue_->owner; });
    }
    message_queue& get()
    {
        if (!queue_) {
            // Made lazily on the first call and registered under the creating thread's id, which
            // also becomes the owner of its windows.
            queue_ = std::make_shared<message_queue>(GetCurrentThreadId());
            state().queues[queue_->owner] = queue_;
        }
        return *queue_;
    }

private:
    std::shared_ptr<message_queue> queue_;
};

// Needs the engine mutex.
message_queue& own_queue()
{
    // thread_local gives each thread its own holder, destroyed when that thread ends.
    thread_local queue_holder holder;
    return holder.get();
}

// A null window matches any message; a real handle matches only its own messages. A 0,0 range
// matches every message; otherwise the range is inclusive, so min = max = WM_USER matches only
// WM_USER.
bool passes(const MSG& m, HWND window, UINT min_message, UINT max_message)
{
    if (window == thread_messages_only) {
        if (m.hwnd) return false;
    } else if (window && m.hwnd != window) {
        return false;
    }
    return (min_message == 0 && max_message == 0) || (m.message >= min_message && m.message <= max_message);
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

extern "C" {

BOOL PeekMessageW(LPMSG msg, HWND window, UINT min_message, UINT max_message, UINT remove)
{
    if (!msg) return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(engine_mutex());
    if (window && window != thread_messages_only && !state().windows.contains(window))
        return fail(ERROR_INVALID_WINDOW_HANDLE);
    message_queue& q = own_queue();
    // Looking at the queue counts as seeing everything new, so a later wait or GetQueueStatus
    // reports no fresh input until the next post.
    q.new_bits = 0;
    // Takes the oldest matching message; without PM_REMOVE it is copied and stays queued.
    auto it = std::find_if(q.messages.begin(), q.messages.end(),
                           [&](const MSG& m) { return passes(m, window, min_message, max_message); });
    if (it != q.messages.end()) {
        *msg = *it;
        if (remove & PM_REMOVE) q.messages.erase(it);
        return TRUE;
    }
    // The quit request passes every filter, but only once nothing else does.
    if (q.quit) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(q.quit_code), 0, GetTickCount(), {}};
        // Without PM_REMOVE the quit request stays and is returned again by the next peek.
        if (remove & PM_REMOVE) q.quit = false;
        return TRUE;
    }
    return FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::lock_guard lock(engine_mutex());
    auto& queues = state().queues;
    auto it = queues.find(thread_id);
    // Only threads that already have a queue can receive; a thread that never used these functions
    // gets ERROR_INVALID_THREAD_ID.
    if (it == queues.end()) return fail(ERROR_INVALID_THREAD_ID);
    return it->second->post(nullptr, message, wparam, lparam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::lock_guard lock(engine_mutex());
    // A null window posts a thread message to the caller's own queue, creating it if needed.
    if (!window) {
        return own_queue().post(nullptr, message, wparam, lparam);
    }
    user_state& s = state();
    auto w = s.windows.find(window);
    if (w == s.windows.end()) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // The window record names its owner thread; the message goes to that thread's queue, and the
    // post fails if that queue is not in the map.
    auto q = s.queues.find(w->second.owner);
    if (q == s.queues.end()) return fail(ERROR_INVALID_WINDOW_HANDLE);
    return q->second->post(window, message, wparam, lparam);
}

void PostQuitMessage(int exit_code)
{
    std::lock_guard lock(engine_mutex());
    message_queue& q = own_queue();
    // The quit request is a flag, not a queued message, so posting it twice keeps one request with
    // the later exit code.
    q.quit = true;
    q.quit_code = exit_code;
    q.raise();
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg || !msg->hwnd) return 0;
    WNDPROC procedure = nullptr;
    {
        std::lock_guard lock(engine_mutex());
        auto& windows = state().windows;
        auto w = windows.find(msg->hwnd);
        // A window procedure runs on its own thread only.
        if (w == windows.end() || w->second.owner != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        procedure = w->second.procedure;
    }
    // The procedure is copied under the lock and called after it is released, so it does not run
    // while the engine mutex is held.
    return procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds,
                                DWORD wake_mask)
{
    message_queue* q = nullptr;
    {
        std::lock_guard lock(engine_mutex());
        q = &own_queue();  // lives as long as this thread
    }
    // The queue is passed as the input watch with wake_mask, so a post to this thread can end the
    // wait as well as the objects.
    return wait_for(count, objects, wait_all != FALSE, milliseconds, q, wake_mask);
}

DWORD GetQueueStatus(UINT flags)
{
    std::lock_guard lock(engine_mutex());
    message_queue& q = own_queue();
    // The high word holds the kinds still present, the low word those posted since last looked at.
    // With one unseen post, asking for QS_POSTMESSAGE sets it in both words; asking again sets it
    // only in the high word while the message stays queued.
    DWORD fresh = q.new_bits & flags;
    DWORD present = q.present_bits() & flags;
    q.new_bits &= ~flags;
    return DWORD(present) << 16 | fresh;
}

HWND winc_create_message_window(WNDPROC procedure)
{
    if (!procedure) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(engine_mutex());
    // Ensures the creating thread has a queue and takes its id as the window's owner.
    message_queue& q = own_queue();
    user_state& s = state();
    HWND window = reinterpret_cast<HWND>(s.next_window);
    s.next_window += 0x10;
    s.windows.emplace(window, window_record{procedure, q.owner});
    return window;
}

BOOL winc_destroy_message_window(HWND window)
{
    std::lock_guard lock(engine_mutex());
    user_state& s = state();
    auto w = s.windows.find(window);
    if (w == s.windows.end()) return fail(ERROR_INVALID_WINDOW_HANDLE);
    // Only the owning thread may destroy a window.
    if (w->second.owner != GetCurrentThreadId()) return fail(ERROR_ACCESS_DENIED);
    s.windows.erase(w);
    // The check above makes the owner's queue the caller's own, so the window's posted messages
    // are dropped here.
    std::erase_if(own_queue().messages, [&](const MSG& m) { return m.hwnd == window; });
    return TRUE;
}

} // extern "C"

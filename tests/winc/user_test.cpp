/*
 * Tests winc's message queue and message box. It checks posting and peeking thread and window
 * messages, filtering by window and range, the ordering of WM_QUIT, dispatch to a window
 * procedure, waits for input or objects with MsgWaitForMultipleObjects, GetQueueStatus, posting
 * across threads, and the MessageBoxW handler and its default output. Window procedures record
 * into the shared calls vector, which the dispatch test clears before it counts. Short waits serve
 * only to show that something did not wake.
 */
#include "winc/errors.h"
#include "winc/testing.h"
#include "winc/user.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Short waits only ever show that something did NOT happen.
constexpr DWORD brief = 30;
// Used as a window filter, -1 selects only messages posted with no window, as the filter cases
// show.
const HWND thread_only = reinterpret_cast<HWND>(intptr_t(-1));

// Removes, in order, every message that matches the filter and range and returns their ids. lo =
// hi = 0 matches every message id.
std::vector<UINT> drain(HWND filter, UINT lo = 0, UINT hi = 0)
{
    std::vector<UINT> got;
    MSG m;
    while (PeekMessageW(&m, filter, lo, hi, PM_REMOVE)) got.push_back(m.message);
    return got;
}

struct recorded {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    DWORD thread;
};
// Each dispatched call is appended here. The thread id lets a test check that the procedure ran on
// the window's owner.
std::vector<recorded> calls;

// Returns 42 so a test can tell that DispatchMessageW passed back the procedure's own result.
LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    calls.push_back({hwnd, message, wparam, lparam, GetCurrentThreadId()});
    return 42;
}

TEST(MessageQueue, PostedMessagesComeOutFirstInFirstOut)
{
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // creates the queue
    const DWORD me = GetCurrentThreadId();
    // Distinct wParam values and negative lParam values make a swapped message or a lost sign
    // show.
    for (UINT i = 1; i <= 3; ++i) ASSERT_TRUE(PostThreadMessageW(me, WM_USER + i, i * 10, -LPARAM(i)));

    // PM_NOREMOVE shows the oldest message without taking it, so the loop below still removes all
    // three.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1);
    for (UINT i = 1; i <= 3; ++i) {
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.hwnd, nullptr);
        EXPECT_EQ(m.message, WM_USER + i);
        EXPECT_EQ(m.wParam, WPARAM(i * 10));
        EXPECT_EQ(m.lParam, -LPARAM(i));
    }
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // With no MSG to fill, an empty queue still just returns false.
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, QuitComesOnlyAfterEveryOtherMessage)
{
    // WM_QUIT is requested first, yet it comes out only after both posted messages. Its wParam
    // carries the exit code.
    PostQuitMessage(7);
    PostMessageW(nullptr, WM_USER, 0, 0);
    PostMessageW(nullptr, WM_APP, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_APP);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.hwnd, nullptr);
    EXPECT_EQ(m.wParam, WPARAM(7));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "one quit request, one WM_QUIT";
}

TEST(MessageQueue, WindowFilterAndRangeSelectMessages)
{
    HWND w = winc_create_message_window(recording_proc);
    ASSERT_NE(w, nullptr);
    struct {
        const char* what;
        HWND filter;
        UINT lo, hi;
        std::vector<UINT> expected;
    } cases[] = {
        {"all of the thread", nullptr, 0, 0, {1, 2, 3, 4}},
        {"thread messages only", thread_only, 0, 0, {1, 3}},
        {"the window's only", w, 0, 0, {2, 4}},
        {"a range", nullptr, 2, 3, {2, 3}},
        {"a range of thread messages", thread_only, 2, 3, {3}},
    };
    // Each case posts the same four messages, 1 and 3 with no window and 2 and 4 to w. It checks
    // what its filter takes, then empties the queue so the next case starts clean.
    for (auto& c : cases) {
        PostThreadMessageW(GetCurrentThreadId(), 1, 0, 0);
        PostMessageW(w, 2, 0, 0);
        PostMessageW(nullptr, 3, 0, 0);
        PostMessageW(w, 4, 0, 0);
        EXPECT_EQ(drain(c.filter, c.lo, c.hi), c.expected) << c.what;
        drain(nullptr);
    }

    // Window messages left behind do not hold back WM_QUIT from a thread-only pump.
    PostMessageW(w, WM_USER, 0, 0);
    PostQuitMessage(0);
    EXPECT_EQ(drain(thread_only), std::vector<UINT>{WM_QUIT});
    EXPECT_EQ(drain(nullptr), std::vector<UINT>{WM_USER});

    MSG m;
    // A handle that was never created is refused with an error rather than treated as matching
    // nothing.
    EXPECT_FALSE(PeekMessageW(&m, reinterpret_cast<HWND>(0x999), 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_TRUE(winc_destroy_message_window(w));
}

TEST(MessageQueue, DispatchCallsTheWindowProcedureOnly)
{
    calls.clear();
    HWND w = winc_create_message_window(recording_proc);
    PostMessageW(w, WM_USER + 5, 11, 22);
    PostMessageW(nullptr, WM_USER + 6, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // The thread message posted beside it stays queued and never reaches the procedure.
    EXPECT_EQ(DispatchMessageW(&m), 42);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].hwnd, w);
    EXPECT_EQ(calls[0].message, WM_USER + 5);
    EXPECT_EQ(calls[0].wparam, WPARAM(11));
    EXPECT_EQ(calls[0].lparam, LPARAM(22));

    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(&m), 0) << "a thread message has no procedure";
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    EXPECT_EQ(calls.size(), 1u);

    // Posted from elsewhere, it still reaches the owner's queue and runs on the owner.
    std::thread([&] { EXPECT_TRUE(PostMessageW(w, WM_USER + 7, 0, 0)); }).join();
    ASSERT_TRUE(PeekMessageW(&m, w, 0, 0, PM_REMOVE));
    DispatchMessageW(&m);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].thread, GetCurrentThreadId());

    // Only the owner destroys it; its pending messages go with it.
    std::thread([&] {
        EXPECT_FALSE(winc_destroy_message_window(w));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }).join();
    // This message is pending when the owner destroys the window and must vanish with it, so the
    // next peek finds nothing.
    PostMessageW(w, WM_USER + 8, 0, 0);
    EXPECT_TRUE(winc_destroy_message_window(w));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // A MSG that names the destroyed window dispatches to nothing and returns 0.
    m.hwnd = w;
    EXPECT_EQ(DispatchMessageW(&m), 0);
    EXPECT_EQ(calls.size(), 2u);
    // A window needs a procedure, so null gives no window.
    EXPECT_EQ(winc_create_message_window(nullptr), nullptr);
}

TEST(MessageWait, WakesForNewInputButNotForInputAlreadySeen)
{
    PostMessageW(nullptr, WM_USER, 0, 0);
    // New since the queue was last looked at: wakes at once.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // Returning for it made it old: the same unread message no longer wakes.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, brief, QS_ALLINPUT), WAIT_TIMEOUT);

    PostMessageW(nullptr, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, brief, QS_ALLINPUT), WAIT_TIMEOUT)
        << "a peek that leaves the messages still counts as looking";

    // Input of a kind outside the mask does not wake.
    PostMessageW(nullptr, WM_USER + 2, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, brief, QS_KEY | QS_HOTKEY), WAIT_TIMEOUT);
    // The message is still unseen by any wait, so under this mask it wakes even with a zero
    // timeout.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, 0x7E), WAIT_OBJECT_0);

    // A message posted by another thread while we block wakes us.
    const DWORD me = GetCurrentThreadId();
    std::thread poster([&] { PostThreadMessageW(me, WM_USER + 3, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, 0x7E), WAIT_OBJECT_0);
    poster.join();
    // Waits and peeks only made the messages old; all four are still queued, in order.
    EXPECT_EQ(drain(nullptr), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}));

    PostQuitMessage(1);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
}

// The pump of the host thread: wait, then take everything. A message that
// arrives between the last peek and the next wait must still wake it.
TEST(MessageWait, PumpLoopSeesEveryMessagePostedFromAnotherThread)
{
    MSG m;
    // This peek makes the queue, so the poster's first PostThreadMessageW cannot fail for want of
    // one.
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
    const DWORD me = GetCurrentThreadId();
    constexpr WPARAM total = 20000;
    std::thread poster([&] {
        for (WPARAM i = 0; i < total; ++i) {
            ASSERT_TRUE(PostThreadMessageW(me, WM_APP, i, 0));
            // Yielding every 64 posts lets posts land both while the pump drains and while it
            // waits.
            if (i % 64 == 0) Sleep(0);
        }
    });
    WPARAM next = 0;
    while (next < total) {
        // The inner loop empties the queue before each wait. A wait that missed a post arriving
        // after the last peek would block for ever, and a lost or reordered message fails the
        // wParam check.
        ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, 0x7E), WAIT_OBJECT_0);
        while (PeekMessageW(&m, thread_only, 0, 0, PM_REMOVE)) ASSERT_EQ(m.wParam, next++);
    }
    poster.join();
}

TEST(MessageWait, ObjectsComeBeforeInputAndBothWake)
{
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);

    PostMessageW(nullptr, WM_USER, 0, 0);
    SetEvent(ev);
    // With both the event and the input ready, the event's index, WAIT_OBJECT_0, wins over the
    // input's index, WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, 0x7E), WAIT_OBJECT_0);
    ResetEvent(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, 0x7E), WAIT_OBJECT_0 + 1)
        << "returning for the event left the input new";
    // The event is reset and the input was seen by the last wait, so nothing wakes.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, brief, 0x7E), WAIT_TIMEOUT);

    std::thread setter([&] { SetEvent(ev); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, 0x7E), WAIT_OBJECT_0);
    setter.join();

    HANDLE invented = reinterpret_cast<HANDLE>(0x4444);
    // An object that was never created fails the wait with WAIT_FAILED and ERROR_INVALID_HANDLE.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &invented, FALSE, 0, 0x7E), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(ev);
}

TEST(MessageQueue, QueueStatusReportsPresentAndNewInput)
{
    // The high word shows the kinds present and the low word the kinds new since the last look.
    // The first call reports both and marks the message seen, so the second reports only the high
    // word.
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    PostMessageW(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), DWORD(QS_POSTMESSAGE) << 16 | QS_POSTMESSAGE);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), DWORD(QS_POSTMESSAGE) << 16);
    // Having been seen by GetQueueStatus, the message no longer wakes a wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, brief, QS_ALLINPUT), WAIT_TIMEOUT);
}

TEST(MessageQueue, PostingNeedsTheTargetThreadsQueue)
{
    // ready tells that other is known, go lets the thread make its queue, and queued tells that
    // the queue exists.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE queued = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD other = 0;
    UINT received = 0;
    std::thread t([&] {
        other = GetCurrentThreadId();
        SetEvent(ready);
        WaitForSingleObject(go, INFINITE);
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(queued);
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE) == WAIT_OBJECT_0 &&
            PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            received = m.message;
    });
    WaitForSingleObject(ready, INFINITE);
    SetLastError(0);
    // The thread has not peeked yet, so it has no queue and posting to it fails.
    EXPECT_FALSE(PostThreadMessageW(other, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    SetEvent(go);
    // Waiting for queued ensures the thread's peek has made the queue before the post.
    WaitForSingleObject(queued, INFINITE);
    EXPECT_TRUE(PostThreadMessageW(other, WM_USER + 9, 0, 0));
    t.join();
    EXPECT_EQ(received, WM_USER + 9);

    // The queue ends with its thread.
    EXPECT_FALSE(PostThreadMessageW(other, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    for (HANDLE h : {ready, go, queued}) CloseHandle(h);
}

struct box_call {
    HWND owner;
    std::u16string text, caption;
    UINT type;
};

TEST(MessageBox, HandlerAnswersInPlaceOfTheUser)
{
    box_call seen{};
    winc_set_message_box_handler(
        [](HWND owner, const char16_t* text, const char16_t* caption, UINT type, void* ctx) {
            *static_cast<box_call*>(ctx) = {owner, text, caption ? caption : u"(none)", type};
            return IDYES;
        },
        &seen);
    // The handler answers IDYES even for MB_OK: its answer stands in for the user's unchanged.
    EXPECT_EQ(MessageBoxW(nullptr, u"Save the workspace?", u"R scripting", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(seen.text, u"Save the workspace?");
    EXPECT_EQ(seen.caption, u"R scripting");
    EXPECT_EQ(seen.type, MB_YESNOCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"x", nullptr, MB_OK), IDYES);
    EXPECT_EQ(seen.caption, u"(none)");
    winc_set_message_box_handler(nullptr, nullptr); // `seen` ends here
}

TEST(MessageBox, DefaultWritesCaptionAndTextAndTakesTheCautiousAnswer)
{
    std::string sink;
    // The sink appends every text it receives, so the test can compare the whole output of one
    // call.
    winc_set_debug_sink([](const char* text, void* ctx) { *static_cast<std::string*>(ctx) += text; }, &sink);
    // With no handler the default answer is the cautious one for each button set: OK, Cancel for
    // yes/no/cancel and No for yes/no. A null caption with MB_ICONERROR becomes "Error".
    struct {
        const char16_t* caption;
        UINT type;
        int answer;
        std::string line;
    } cases[] = {
        {u"R scripting", MB_OK, IDOK, "R scripting: hello \xC3\xA9\n"},
        {u"R scripting", MB_YESNOCANCEL, IDCANCEL, "R scripting: hello \xC3\xA9\n"},
        {nullptr, MB_OK | MB_ICONERROR, IDOK, "Error: hello \xC3\xA9\n"},
        {u"q", MB_YESNO, IDNO, "q: hello \xC3\xA9\n"},
    };
    for (auto& c : cases) {
        sink.clear();
        testing::internal::CaptureStderr();
        // The caption, a colon and the text, converted to UTF-8, go to stderr and to the debug
        // sink alike.
        EXPECT_EQ(MessageBoxW(nullptr, u"hello \u00e9", c.caption, c.type), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(sink, c.line);
    }
    // The sink is removed so that no later output writes into sink after this test ends.
    winc_set_debug_sink(nullptr, nullptr);
}

} // namespace

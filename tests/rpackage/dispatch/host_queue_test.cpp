// The host thread serving its queue: text for the host, callables posted by
// another thread, messages it leaves to its caller, and window messages
// dispatched while it waits.
#include "dispatch/call_dispatcher.h"
#include "host_pump.h"
#include "dispatch/host_task.h"
#include "dispatch/host_thread.h"
#include "recording_host.h"

#include "winc/user.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace tess::r {
namespace {

using testing::pump_end;
using testing::pump_host_queue;
using testing::recording_host;

message_queue& to_host() { return call_dispatcher::instance().to_host; }

// What a waiting R thread sends when it wants input: the pump's end.
void ask_for_input()
{
    queue_message m = queue_message::input_request(u"> ");
    to_host().push(m);
}

// The calling thread becomes the host thread, with its window-message queue
// made before any other thread posts to it.
void become_host_thread()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
}

TEST(handle_host_message, text_goes_to_the_connected_host_with_its_severity)
{
    recording_host host;
    set_current_host(&host);
    for (const auto& [digit, text] : {std::pair{'0', u"out"}, std::pair{'1', u"bad"}, std::pair{'2', u""}}) {
        queue_message m = queue_message::text_for_host(digit, text);
        EXPECT_FALSE(handle_host_message(m));
    }
    ASSERT_EQ(host.messages.size(), 3u);
    EXPECT_EQ(host.messages[0], (std::pair<std::u16string, int>{u"out", 0}));
    EXPECT_EQ(host.messages[1], (std::pair<std::u16string, int>{u"bad", 1}));
    EXPECT_EQ(host.messages[2], (std::pair<std::u16string, int>{u"", 2}));
    set_current_host(nullptr);
}

TEST(handle_host_message, text_without_a_connected_host_is_dropped)
{
    queue_message m = queue_message::text_for_host('1', u"nobody listens");
    EXPECT_FALSE(handle_host_message(m));
}

TEST(handle_host_message, an_input_request_is_left_to_the_caller_untouched)
{
    queue_message m = queue_message::input_request(u"> ");
    void* prompt = m.payload();
    EXPECT_TRUE(handle_host_message(m));
    EXPECT_EQ(m.kind(), console_input_request);
    EXPECT_EQ(m.payload(), prompt);

    queue_message none;
    EXPECT_TRUE(handle_host_message(none));
}

TEST(run_on_host, on_the_host_thread_the_callable_runs_at_once)
{
    become_host_thread();
    DWORD ran_on = 0;
    run_on_host([&] { ran_on = GetCurrentThreadId(); });
    EXPECT_EQ(ran_on, GetCurrentThreadId());
}

TEST(run_on_host, from_another_thread_it_runs_on_the_pumping_host_thread_and_waits_for_it)
{
    become_host_thread();
    const DWORD host = GetCurrentThreadId();
    DWORD ran_on = 0;
    int seen_after_return = 0;
    std::thread r_thread([&] {
        for (int i = 1; i <= 3; ++i) {
            run_on_host([&, i] { ran_on = GetCurrentThreadId(); seen_after_return = i * 10; });
            // The poster returns only once the callable has run.
            EXPECT_EQ(seen_after_return, i * 10);
        }
        ask_for_input();
    });
    queue_message unserved;
    EXPECT_EQ(pump_host_queue(unserved), pump_end::unserved);
    r_thread.join();
    EXPECT_EQ(unserved.kind(), console_input_request);
    EXPECT_EQ(ran_on, host);
}

TEST(run_on_host, what_the_callable_throws_reaches_the_poster_and_the_host_serves_on)
{
    become_host_thread();
    std::thread r_thread([&] {
        EXPECT_THROW(run_on_host([] { throw std::runtime_error("task failed"); }), std::runtime_error);
        EXPECT_THROW(run_on_host(std::function<void()>()), std::bad_function_call);
        bool ran = false;
        run_on_host([&] { ran = true; });
        EXPECT_TRUE(ran);
        ask_for_input();
    });
    queue_message unserved;
    EXPECT_EQ(pump_host_queue(unserved), pump_end::unserved);
    r_thread.join();
}

TEST(host_pump, window_messages_are_dispatched_while_the_host_thread_waits)
{
    become_host_thread();
    static HANDLE dispatched = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static DWORD dispatched_on = 0;
    HWND window = winc_create_message_window([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_APP) {
            dispatched_on = GetCurrentThreadId();
            SetEvent(dispatched);
        }
        return 0;
    });
    ASSERT_NE(window, nullptr);
    std::thread r_thread([&] {
        // Nothing is queued for the host meanwhile: only the window message
        // can wake it, and only the pump can dispatch it.
        PostMessageW(window, WM_APP, 0, 0);
        EXPECT_EQ(WaitForSingleObject(dispatched, INFINITE), WAIT_OBJECT_0);
        ask_for_input();
    });
    queue_message unserved;
    EXPECT_EQ(pump_host_queue(unserved), pump_end::unserved);
    r_thread.join();
    EXPECT_EQ(dispatched_on, GetCurrentThreadId());
    winc_destroy_message_window(window);
    CloseHandle(dispatched);
}

TEST(host_pump, wm_quit_ends_the_wait_once_queued_work_is_served_and_the_next_wait_serves_on)
{
    become_host_thread();
    recording_host host;
    set_current_host(&host);
    queue_message text = queue_message::text_for_host('0', u"queued before the quit");
    to_host().push(text);
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0));
    queue_message unserved;
    // A set queue event wins over window input: the text is served first.
    EXPECT_EQ(pump_host_queue(unserved), pump_end::quit);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, u"queued before the quit");

    bool ran = false;
    std::thread r_thread([&] {
        run_on_host([&] { ran = true; });
        ask_for_input();
    });
    EXPECT_EQ(pump_host_queue(unserved), pump_end::unserved);
    r_thread.join();
    EXPECT_TRUE(ran);
    set_current_host(nullptr);
}

} // namespace
} // namespace tess::r

// The baton under stress: a runner called again from a window message the
// host dispatches during a run, the host's quit request during a run, an
// interrupt, and a recursion deeper than the R thread's stack.
#include "in_process_host.h"

#include "winc/user.h"

#include <future>

namespace in_process_test {
namespace {

class baton : public in_process_session {
protected:
    void SetUp() override
    {
        in_process_session::SetUp();
        if (HasFatalFailure()) return;
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        start();
        host_.clear();
    }
};

// What the window procedure does, on the host thread, inside the outer run.
struct nested_call {
    recording_host* host = nullptr;
    std::u16string script;
    void* parameters = nullptr;
    int answer = -1;
    std::promise<void> done;
} nested;

LRESULT call_runner_again(HWND, UINT, WPARAM, LPARAM)
{
    nested.answer = nested.host->tool_runner(nested.script.c_str(), nested.parameters);
    nested.done.set_value();
    return 0;
}

TEST_F(baton, a_run_started_during_a_run_is_refused_and_a_quit_request_outlives_the_run)
{
    HWND window = winc_create_message_window(call_runner_again);
    ASSERT_NE(window, nullptr);
    const DWORD host_thread = GetCurrentThreadId();
    tool_parameters_array inner({{"x", true, "GPString", ""}});
    nested.host = &host_;
    nested.script = utf16(scratch_.file("inner.R", "tool_exec <- function(params_in, params_out) list('inner')"));
    nested.parameters = inner.get();
    // The R thread asks the host thread to quit and to dispatch a message,
    // and goes on once that message has been dispatched.
    host_.on_label = [&](const std::string&) {
        PostThreadMessageW(host_thread, WM_QUIT, 3, 0);
        PostMessageW(window, WM_APP, 0, 0);
        nested.done.get_future().wait();
    };
    tool_parameters_array outer({{"y", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  .Call('tess_progress_label', 'go'); list('outer')\n}",
                  outer),
              0);
    EXPECT_EQ(nested.answer, 1);
    EXPECT_EQ(inner.text(0), "");
    EXPECT_EQ(outer.text(0), "outer");
    EXPECT_EQ(host_.text_of(1), "R is busy: a tool or command is already running");
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    winc_destroy_message_window(window);
}

TEST_F(baton, an_interrupt_ends_the_tool_and_a_deep_recursion_is_an_r_error)
{
    host_.on_label = [&](const std::string&) { host_.break_requested = true; };
    tool_parameters_array interrupted({{"out", true, "GPString", "before"}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  .Call('tess_progress_label', 'stop me'); repeat {}\n}",
                  interrupted),
              tess::tool_cancelled);
    EXPECT_EQ(interrupted.text(0), "before");

    host_.clear();
    tool_parameters_array deep({{"out", true, "GPString", "before"}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) {\n"
                  "  options(expressions = 500000); f <- function(n) sapply(1, function(i) f(n + 1)); f(1)\n}",
                  deep),
              0);
    const std::string said = host_.text_of(0) + host_.text_of(1);
    EXPECT_NE(said.find("C stack usage"), std::string::npos) << said;

    // R serves on.
    tool_parameters_array after({{"out", true, "GPString", ""}});
    EXPECT_EQ(run("tool_exec <- function(params_in, params_out) list('again')", after), 0);
    EXPECT_EQ(after.text(0), "again");
}

} // namespace
} // namespace in_process_test

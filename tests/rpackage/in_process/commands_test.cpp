// Commands and console input on their own: the wrapper line, the parse
// status of a command, and the console's turn against a stand-in R thread.
#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "dispatch/host_thread.h"
#include "embedded_r.h"
#include "in_process/commands.h"
#include "in_process/console.h"
#include "in_process/r_start.h"
#include "in_process/tool_runner.h"
#include "entry/library_state.h"
#include "host_api_double.h"
#include "recording_host.h"

#include "winc/testing.h"
#include "winc/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace tess::r::testing {
namespace {

TEST(command_wrapper_line, sends_errors_and_warnings_to_the_host_and_removes_the_command)
{
    // The wrapper evaluates the parsed text of .tess_cmdN; an error goes through the big.bada.boom
    // restart to tess_error, prefixed "Error in <call> : " unless the call deparses to 'eval' or
    // to an empty string; a warning goes to tess_warning and is muffled; finally removes
    // .tess_cmdN from the global environment.
    EXPECT_EQ(command_wrapper_line(12),
              "tryCatch(withRestarts(withCallingHandlers(eval(parse(text=.tess_cmd12)),error=function(e)"
              "invokeRestart('big.bada.boom', e, sys.call(sys.parent()-2L)),warning=function(w){.Call("
              "'tess_warning', conditionMessage(w), PACKAGE='nimbrel_nuvex'); invokeRestart('muffleWarning')}),"
              "big.bada.boom=function(e, calls){trace.back <- lapply(calls, deparse)\nif (trace.back[1] == "
              "'eval') msg <- conditionMessage(e) else if (trace.back[1] == '') msg<-conditionMessage(e) else "
              "msg <-paste0('Error in ', trace.back[1], ' : ', conditionMessage(e))\ninvisible(.Call('tess_error'"
              ", msg, PACKAGE='nimbrel_nuvex'))}), finally=rm(.tess_cmd12, envir=.GlobalEnv))\n");
}

// The message box handler checks the caption and answers with the button that ctx points to.
int answer_with(HWND, const char16_t*, const char16_t* caption, UINT, void* ctx)
{
    EXPECT_EQ(std::u16string(caption), u"R scripting");
    return *static_cast<int*>(ctx);
}

TEST(yes_no_cancel, gives_r_one_minus_one_and_zero)
{
    const struct {
        int button;
        int expected;
    } cases[] = {{IDYES, 1}, {IDNO, -1}, {IDCANCEL, 0}};
    for (const auto& c : cases) {
        int button = c.button;
        winc_set_message_box_handler(answer_with, &button);
        // IDYES gives 1, IDNO gives -1 and IDCANCEL gives 0.
        EXPECT_EQ(yes_no_cancel("Save?"), c.expected) << c.button;
    }
    // Clears the handler so later tests get the default message box.
    winc_set_message_box_handler(nullptr, nullptr);
}

class command_test : public embedded_r_test {};

TEST_F(command_test, an_incomplete_command_is_not_bound_a_syntax_error_is)
{
    // With the counter at 7 the command is bound as .tess_cmd7.
    command_counter = 7;
    // An incomplete command gives 2 and binds nothing; a syntax error gives 3, yet its text is
    // bound under the same counter.
    EXPECT_EQ(define_command("f(1,"), 2);
    EXPECT_TRUE(r_identical(eval_r("exists('.tess_cmd7')"), eval_r("FALSE")));
    EXPECT_EQ(define_command("1 +* 2"), 3);
    EXPECT_TRUE(r_identical(eval_r(".tess_cmd7"), eval_r("'1 +* 2'")));
    // run_command: the counter moves on, nothing reaches the host or R.
    recording_host host;
    set_current_host(&host);
    // "{" is incomplete: it gives 2 and moves the counter from 7 to 8, but nothing reaches the
    // host or the queue to R.
    EXPECT_EQ(run_command("{"), 2);
    EXPECT_EQ(command_counter, 8);
    EXPECT_TRUE(host.messages.empty());
    queue_message none;
    EXPECT_FALSE(call_dispatcher::instance().to_r.pop(none, 0));
    set_current_host(nullptr);
}

TEST_F(command_test, the_library_call_carries_the_folder_as_it_is)
{
    const std::string folder = "/home/o'brien/R\\lib";
    SEXP call = PROTECT(library_call(folder));
    // The call is built as an R object rather than pasted text, so the quote passes through
    // untouched and the backslash only appears doubled when deparsed.
    EXPECT_EQ(r_deparse(call), "library(tesslink, lib.loc = \"/home/o'brien/R\\\\lib\")");
    UNPROTECT(1);
}

TEST_F(command_test, eval_text_runs_every_expression_and_tells_parse_and_run_failures)
{
    // Both CRLF-separated expressions run and the result is 1; after stop the result is 0, the
    // earlier assignment stays and the later one never runs; a parse failure also gives 0.
    EXPECT_EQ(eval_text("a <- 1\r\nb <- a + 1"), 1);
    EXPECT_TRUE(r_identical(eval_r("b"), eval_r("2")));
    EXPECT_EQ(eval_text("c <- 1; stop('halt'); c <- 2"), 0);
    EXPECT_TRUE(r_identical(eval_r("c"), eval_r("1")));
    EXPECT_EQ(eval_text("f(1,"), 0);
}

// read_console against queued commands: R's buffer gets "\n" for command 0
// and the wrapper line for N, and the host gets R's prompt each time.
TEST_F(command_test, console_input_is_an_empty_line_or_the_wrapper_line)
{
    call_dispatcher& d = call_dispatcher::instance();
    unsigned char buffer[4096];
    for (int n : {0, 3}) {
        queue_message command = queue_message::command(n);
        d.to_r.push(command);
        // Filling the buffer with 'x' lets the string comparison detect that read_console wrote a
        // terminating NUL.
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_EQ(read_console("> ", buffer, sizeof buffer, 1), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), n == 0 ? "\n" : command_wrapper_line(3));
        queue_message request;
        // Each read also pushes a console input request carrying R's prompt to the host.
        ASSERT_TRUE(d.to_host.pop(request, 0));
        EXPECT_EQ(request.kind(), console_input_request);
        EXPECT_EQ(*request.text(), u"> ");
    }
    // Code of command 3 asking for input while .tess_cmd3 is bound gets end
    // of input, and the host is not asked.
    eval_r(".tess_cmd3 <- 'readline()'");
    // While .tess_cmd3 is bound, command 3's own code asking for input gets end of input (0), and
    // no request goes to the host.
    EXPECT_EQ(read_console("name? ", buffer, sizeof buffer, 0), 0);
    queue_message none;
    EXPECT_FALSE(d.to_host.pop(none, 0));
}

// run_command("") on the host thread, a stand-in R thread answering.
TEST(run_command, an_empty_command_is_an_empty_line_announced_to_the_host)
{
    // Binds this thread as the host thread, as run_command expects.
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    recording_host host;
    set_current_host(&host);
    int received = -1;
    // The thread takes the command from to_r, then sends a text and an input request; the request
    // is what ends run_command's wait.
    std::thread r_thread([&received] {
        call_dispatcher& d = call_dispatcher::instance();
        queue_message command;
        ASSERT_TRUE(d.to_r.pop(command, INFINITE));
        received = command.command_number();
        queue_message text = queue_message::text_for_host('0', u"out");
        d.to_host.push(text);
        queue_message request = queue_message::input_request(u"> ");
        d.to_host.push(request);
    });
    const int before = command_counter;
    // An empty command gives 1 and leaves the counter unchanged; the host first hears "\n" with
    // severity 1, then R's "out" with severity 0.
    EXPECT_EQ(run_command(""), 1);
    r_thread.join();
    EXPECT_EQ(received, 0);
    EXPECT_EQ(command_counter, before);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0], std::make_pair(std::u16string(u"\n"), 1));
    EXPECT_EQ(host.messages[1], std::make_pair(std::u16string(u"out"), 0));
    set_current_host(nullptr);
}

// Parameters the host-access library cannot make: the host hears why and
// that the run ended, and nothing runs.
TEST(run_tool, parameters_that_cannot_be_made_end_the_run_with_the_reason)
{
    host_api_double library;
    library.error_text = u"no memory for the parameters";
    // The global host points at the double, whose error_text makes building the parameters fail.
    host = &library;
    recording_host connected;
    set_current_host(&connected);
    int array = 0;
    // run_tool gives 0; the host hears the reason with severity 1 and then an empty text with -1
    // for the end of the run; no tool run is counted and nothing is queued for R.
    EXPECT_EQ(run_tool(u"/tools/tool.R", &array), 0);
    ASSERT_EQ(connected.messages.size(), 2u);
    EXPECT_EQ(connected.messages[0], std::make_pair(std::u16string(u"no memory for the parameters"), 1));
    EXPECT_EQ(connected.messages[1], std::make_pair(std::u16string(), -1));
    EXPECT_EQ(tool_run_counter, 0);
    queue_message none;
    EXPECT_FALSE(call_dispatcher::instance().to_r.pop(none, 0));
    set_current_host(nullptr);
    // Restores both globals so later tests start without a host.
    host = nullptr;
}

} // namespace
} // namespace tess::r::testing

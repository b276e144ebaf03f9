// The message and progress routines act only with a connected host object.
// Text goes through the host queue to the host thread; progress goes to the
// host at once.
#include "dispatch/call_dispatcher.h"
#include "embedded_r.h"
#include "dispatch/host_thread.h"
#include "recording_host.h"
#include "handles/routine_thunk.h"
#include "entry/routines.h"

#include <gtest/gtest.h>

namespace tess::r::testing {
namespace {

using message_list = std::vector<std::pair<std::u16string, int>>;

class messages : public embedded_r_test {
protected:
    void SetUp() override { set_current_host(&host_); }
    void TearDown() override { set_current_host(nullptr); }

    // Serves what the routines queued, as the host thread would.
    void serve_host_queue()
    {
        queue_message m;
        while (call_dispatcher::instance().to_host.pop(m, 0))
            EXPECT_FALSE(handle_host_message(m));
    }

    static SEXP send(bool error, const char* code)
    {
        SEXP text = eval_r(code);
        return error ? direct_entry<&routines::tess_error>::entry(text)
                     : direct_entry<&routines::tess_warning>::entry(text);
    }

    recording_host host_;
};

TEST_F(messages, errors_and_warnings_reach_the_host_thread_with_their_severity)
{
    const struct {
        bool error;
        const char* code;
        std::u16string text;
        int severity;
    } cases[] = {
        {true, "c('a', 'b')", u"ab", 1},
        {false, "c('a', 'b')", u"ab", 2},
        {true, "5", u"", 1},
        {false, "c('x', NA)", u"xNA", 2},
        {true, "'\u00e9t\u00e9'", u"\u00e9t\u00e9", 1},
    };
    message_list expected;
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.error, c.code), R_NilValue);
        expected.emplace_back(c.text, c.severity);
    }
    // Nothing reaches the host before its thread serves the queue.
    EXPECT_TRUE(host_.messages.empty());
    serve_host_queue();
    EXPECT_EQ(host_.messages, expected);

    // A text that cannot be read is an error, and nothing is queued.
    EXPECT_EQ(r_error_message([] { send(false, "c('a', rawToChar(as.raw(0xff)))"); }),
              "a text that is not valid UTF-8, argument: text, element 2");
    EXPECT_EQ(r_error_message([] { send(true, "x <- c('a', '\\u00e9'); Encoding(x) <- 'bytes'; x"); }),
              "a string marked \"bytes\" where a text is required, argument: text, element 2");
    serve_host_queue();
    EXPECT_EQ(host_.messages, expected);
}

TEST_F(messages, progress_reaches_the_host_at_once_when_its_argument_reads)
{
    const char* positions[] = {"3", "2.5", "7L", "'4'", "integer(0)"};
    for (const char* code : positions)
        EXPECT_EQ(direct_entry<&routines::tess_progress_pos>::entry(eval_r(code)), R_NilValue);
    EXPECT_EQ(host_.positions, (std::vector<int>{3, 7}));

    const char* labels[] = {"'Reading rows'", "character(0)", "5", "c('first', 'second')"};
    for (const char* code : labels)
        EXPECT_EQ(direct_entry<&routines::tess_progress_label>::entry(eval_r(code)), R_NilValue);
    EXPECT_EQ(host_.labels, (std::vector<std::u16string>{u"Reading rows", u"first"}));
}

TEST_F(messages, without_a_connected_host_nothing_happens)
{
    set_current_host(nullptr);
    send(true, "'lost'");
    send(false, "'lost'");
    direct_entry<&routines::tess_progress_pos>::entry(eval_r("1"));
    direct_entry<&routines::tess_progress_label>::entry(eval_r("'lost'"));
    queue_message m;
    EXPECT_FALSE(call_dispatcher::instance().to_host.pop(m, 0));
    EXPECT_TRUE(host_.messages.empty() && host_.positions.empty() && host_.labels.empty());
}

} // namespace
} // namespace tess::r::testing

// Ownership of message payloads: what a message owns is let go exactly once,
// and a move leaves the source with nothing. The sanitizer build's leak check
// catches a payload that is never freed; a double free fails there at once.
#include "dispatch/queue_message.h"

#include <gtest/gtest.h>

namespace tess::r {
namespace {

TEST(queue_message, a_new_message_is_kind_0_and_empty)
{
    queue_message m;
    EXPECT_EQ(m.kind(), no_message);
    EXPECT_TRUE(m.empty());
}

TEST(queue_message, text_for_host_starts_with_the_severity_digit)
{
    queue_message m = queue_message::text_for_host('2', u"careful");
    ASSERT_EQ(m.kind(), host_text);
    EXPECT_EQ(*m.text(), u"2careful");
}

TEST(queue_message, reset_to_the_same_pair_keeps_the_payload_alive)
{
    queue_message m = queue_message::text_for_host('1', u"kept");
    void* payload = m.payload();
    m.reset(host_text, payload);
    ASSERT_EQ(m.payload(), payload);
    EXPECT_EQ(*m.text(), u"1kept");
}

TEST(queue_message, reset_to_another_text_frees_the_old_one)
{
    queue_message m = queue_message::text_for_host('1', u"old");
    queue_message other = queue_message::text_for_host('0', u"new");
    m.reset(host_text, other.release());
    EXPECT_EQ(*m.text(), u"0new");
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(other.kind(), no_message);
}

TEST(queue_message, a_move_leaves_the_source_kind_0_and_empty)
{
    queue_message source = queue_message::input_request(u"> ");
    queue_message target = queue_message::text_for_host('0', u"replaced");
    target = std::move(source);
    EXPECT_EQ(source.kind(), no_message);
    EXPECT_TRUE(source.empty());
    ASSERT_EQ(target.kind(), console_input_request);
    EXPECT_EQ(*target.text(), u"> ");

    queue_message constructed(std::move(target));
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(*constructed.text(), u"> ");
}

TEST(queue_message, kinds_without_ownership_leave_their_payload_alone)
{
    int on_the_stack = 0;
    {
        queue_message call(routine_call, &on_the_stack);
        queue_message callable(host_callable, &on_the_stack);
        EXPECT_FALSE(call.empty());
    }
    // A command carries its number in the word itself; 0 is an empty line.
    EXPECT_EQ(queue_message::command(12).command_number(), 12);
    EXPECT_TRUE(queue_message::command(0).empty());
}

} // namespace
} // namespace tess::r

// The queue's list and event between one producer and one reader.
#include "dispatch/message_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tess::r {
namespace {

// A zero timeout makes the wait return at once, so this only reads whether the event is set now
// and never blocks the test.
bool signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(message_queue, pop_on_an_empty_queue_times_out_and_leaves_its_argument)
{
    message_queue queue;
    queue_message out = queue_message::text_for_host('1', u"untouched");
    void* payload = out.payload();
    // Both a zero wait and a 20 ms wait come back false on an empty queue; the checks that follow
    // show that a failed pop neither frees nor replaces the message it was given.
    EXPECT_FALSE(queue.pop(out, 0));
    EXPECT_FALSE(queue.pop(out, 20));
    ASSERT_EQ(out.payload(), payload);
    EXPECT_EQ(*out.text(), u"1untouched");
}

TEST(message_queue, first_in_first_out_with_the_event_set_while_anything_waits)
{
    message_queue queue;
    EXPECT_FALSE(signalled(queue.event()));
    for (int n = 1; n <= 3; ++n) {
        queue_message m = queue_message::command(n);
        queue.push(m);
        // push takes the message over, so the caller's copy is left empty and the queue now owns
        // the payload.
        EXPECT_TRUE(m.empty());
    }
    EXPECT_TRUE(signalled(queue.event()));
    queue_message out = queue_message::text_for_host('0', u"replaced by the first pop");
    // The first successful pop overwrites out, so the text payload it held must be let go of
    // there.
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(queue.pop(out, 0));
        EXPECT_EQ(out.kind(), command_to_run);
        EXPECT_EQ(out.command_number(), n);
        // The event stays set while messages remain queued; after the third pop the queue is empty
        // and the event is clear.
        EXPECT_EQ(signalled(queue.event()), n < 3);
    }
    EXPECT_FALSE(queue.pop(out, 0));
}

TEST(message_queue, a_reader_woken_by_a_stale_event_resets_it_and_waits_again)
{
    message_queue queue;
    // The event is set with nothing queued; pop must report nothing and leave the event reset
    // rather than set.
    SetEvent(queue.event());
    queue_message out;
    EXPECT_FALSE(queue.pop(out, 0));
    EXPECT_FALSE(signalled(queue.event()));
}

TEST(message_queue, messages_still_queued_are_destroyed_with_the_queue)
{
    message_queue queue;
    queue_message text = queue_message::text_for_host('2', u"never read");
    queue_message prompt = queue_message::input_request(u"> ");
    // Both messages are still queued when the test ends, so the queue's destructor must free them.
    queue.push(text);
    queue.push(prompt);
}

TEST(message_queue, a_blocked_reader_on_another_thread_gets_every_message_in_order)
{
    message_queue queue;
    constexpr int count = 2000;
    std::vector<int> received;
    // received is touched only by the reader until join, so the main thread reads it after join
    // without a lock.
    std::thread reader([&] {
        queue_message m;
        while (received.size() < count) {
            ASSERT_TRUE(queue.pop(m, INFINITE));
            received.push_back(m.command_number());
        }
    });
    // The pushes run while the reader may be blocked in an INFINITE wait; it must wake for each of
    // the 2000 numbers and see them in push order.
    for (int n = 1; n <= count; ++n) {
        queue_message m = queue_message::command(n);
        queue.push(m);
    }
    reader.join();
    ASSERT_EQ(received.size(), static_cast<size_t>(count));
    for (int n = 1; n <= count; ++n)
        ASSERT_EQ(received[n - 1], n);
}

} // namespace
} // namespace tess::r

// close and destroy: the cursor is flushed before it goes, the writing
// session ends the one way or the other, the setting comes back, and a
// failed flush is the writer's mark with the host's text.
#include "writer_fixture.h"

#include <gmock/gmock.h>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(table_writer_test, close_flushes_then_releases_and_finishes_the_session)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->store_row());
    writer_log().clear();
    EXPECT_EQ(writer->close(), nullptr);
    EXPECT_THAT(writer_log(),
                ElementsAre("flush", "cursor released", "finish_writing", "put_rows_per_commit 1000"));
    EXPECT_FALSE(writer->rows_lost());
    EXPECT_EQ(store->rows_per_commit, 1000);

    // Nothing is left to end when the writer goes.
    writer_log().clear();
    writer.reset();
    EXPECT_TRUE(writer_log().empty());
}

TEST_F(table_writer_test, a_failed_flush_marks_the_writer_and_keeps_the_hosts_text)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    cursor().flush_answer = E_FAIL;
    writer_log().clear();
    EXPECT_EQ(writer->close(), nullptr);
    EXPECT_TRUE(writer->rows_lost());
    EXPECT_EQ(error_text(), "disk full while committing");
    // The session still ends and the setting comes back.
    EXPECT_THAT(writer_log(),
                ElementsAre("flush", "cursor released", "finish_writing", "put_rows_per_commit 1000"));
}

TEST_F(table_writer_test, a_session_that_does_not_finish_marks_the_writer_too)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    store->finish_answer = E_FAIL;
    writer->close();
    EXPECT_TRUE(writer->rows_lost());
    EXPECT_EQ(error_text(), "sync failed");
}

TEST_F(table_writer_test, destroyed_without_close_the_session_is_abandoned_and_the_setting_restored)
{
    store->rows_per_commit = 250;
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->store_row());
    writer_log().clear();
    writer.reset();
    EXPECT_THAT(writer_log(), ElementsAre("cursor released", "abandon_writing", "put_rows_per_commit 250"));
    EXPECT_EQ(store->rows_per_commit, 250);
}

TEST_F(table_writer_test, a_writer_never_created_closes_with_nothing_to_do)
{
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    writer_log().clear();
    EXPECT_EQ(writer->close(), nullptr);
    EXPECT_FALSE(writer->rows_lost());
    EXPECT_TRUE(writer_log().empty());
    EXPECT_FALSE(writer->store_row());
}

TEST_F(table_writer_test, after_close_rows_are_refused)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    writer->close();
    EXPECT_FALSE(put(*writer, 1, int_value(1)));
    EXPECT_FALSE(writer->store_row());
    EXPECT_EQ(writer->close(), nullptr);
}

} // namespace
} // namespace tess::testing

// The writer over a host that throws C++ exceptions from its methods, and
// over one whose row buffer keeps the geometry object it is given: each row
// fails or is stored on its own, and no host method ends the process.
#include "writer_fixture.h"

#include <gmock/gmock.h>

#include <limits>
#include <set>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;


TEST_F(table_writer_test, a_geometry_factory_that_throws_fails_the_row_with_its_text)
{
    for (const char* spec : {"Point", "Polygon"}) {
        store->created = make<recorded_table>();
        writer_ptr writer = created_writer(spec);
        ASSERT_TRUE(writer) << spec;
        geometry_factory->throws = true;
        EXPECT_FALSE(writer->insert_point({1, 2}));
        EXPECT_EQ(error_text(), "the host threw in create_geometry");
        EXPECT_FALSE(writer->insert_shape({1, 2, 3}));
        EXPECT_EQ(error_text(), "the host threw in create_geometry");
        EXPECT_EQ(row_buffer().shape, "(none)");
        geometry_factory->throws = false;
    }
}

TEST_F(table_writer_test, a_session_that_throws_as_it_ends_is_reported_and_never_ended_twice)
{
    // close: the rows may not have reached the store, so the writer says so.
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer && writer->store_row());
    store->edit_throws = true;
    EXPECT_EQ(writer->close(), nullptr);
    EXPECT_TRUE(writer->rows_lost());
    EXPECT_EQ(error_text(), "the host threw in finish_writing");
    writer_log().clear();
    writer.reset();
    EXPECT_TRUE(writer_log().empty()) << "the session is not ended again";

    // destroy without close.
    store->edit_throws = false;
    store->created = make<recorded_table>();
    writer = created_writer();
    ASSERT_TRUE(writer);
    store->edit_throws = true;
    writer_log().clear();
    writer.reset();
    EXPECT_EQ(error_text(), "the host threw in abandon_writing");
    EXPECT_THAT(writer_log(), ElementsAre("cursor released"));
}

// A host whose row buffer holds the geometry object it is given, not a copy:
// every row must keep a point of its own.
TEST_F(table_writer_test, every_point_row_is_stored_with_a_point_of_its_own)
{
    writer_ptr writer = created_writer("Point:Z");
    ASSERT_TRUE(writer);
    const std::vector<std::vector<double>> rows = {{1, 2, 3, nan}, {4, 5, 6, nan}, {}, {7, 8, 9, nan}};
    for (const std::vector<double>& coordinates : rows) {
        ASSERT_TRUE(writer->insert_point(coordinates));
        ASSERT_TRUE(writer->store_row());
    }
    std::vector<std::string> kept;
    std::set<stelmar::geometry*> objects;
    for (const stored_row& row : stored_rows()) {
        kept.push_back(static_cast<recorded_geometry*>(row.held_shape.p)->text());
        objects.insert(row.held_shape.p);
    }
    EXPECT_THAT(kept, ElementsAre("point(1 2 3 nan) Z", "point(4 5 6 nan) Z", "empty Z", "point(7 8 9 nan) Z"));
    EXPECT_EQ(objects.size(), rows.size());
}

} // namespace
} // namespace tess::testing

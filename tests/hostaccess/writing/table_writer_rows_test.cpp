// Rows: values, points and shapes into the one row buffer, stored through the
// cursor; calls out of order, indexes outside the fields and short
// coordinate vectors are refused without reading past an end.
#include "writer_fixture.h"

#include <gmock/gmock.h>

#include <limits>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;


// Both rows come from one buffer: the second stores the new integer and still carries the text set
// for the first.
TEST_F(table_writer_test, rows_are_stored_from_the_reused_row_buffer)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    EXPECT_TRUE(put(*writer, 1, int_value(7)));
    EXPECT_TRUE(put(*writer, 3, CComVariant(u"text")));
    EXPECT_TRUE(writer->store_row());
    EXPECT_TRUE(put(*writer, 1, int_value(8)));
    EXPECT_TRUE(writer->store_row());
    ASSERT_EQ(stored_rows().size(), 2u);
    EXPECT_EQ(stored_rows()[0].values.at(1), "I4:7");
    EXPECT_EQ(stored_rows()[1].values.at(1), "I4:8");
    // The buffer is not reset between rows.
    EXPECT_EQ(stored_rows()[1].values.at(3), "BSTR:text");

    // A cursor answer of S_FALSE also counts as a failed store.
    cursor().answer = S_FALSE;
    EXPECT_FALSE(writer->store_row());
}

// Before create, values, points, shapes and stores are all refused.
TEST_F(table_writer_test, before_create_nothing_goes_into_rows)
{
    writer_ptr writer = make_writer("Point");
    ASSERT_TRUE(writer);
    EXPECT_FALSE(put(*writer, 0, int_value(1)));
    EXPECT_FALSE(writer->insert_point({1, 2, nan, nan}));
    EXPECT_FALSE(writer->insert_shape({1, 2, 3}));
    EXPECT_FALSE(writer->store_row());
}

TEST_F(table_writer_test, values_for_fields_outside_the_writers_are_refused)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    // Indexes outside the five fields and a null value pointer are refused without touching the
    // buffer; a value that the buffer itself refuses leaves the library's text.
    for (int field : {-1, 5, 1000}) EXPECT_FALSE(put(*writer, field, int_value(1))) << field;
    EXPECT_FALSE(writer->set_value(1, nullptr));
    EXPECT_TRUE(row_buffer().values.empty());

    row_buffer().refuse_index = 2;
    EXPECT_FALSE(put(*writer, 2, CComVariant(1.5)));
    EXPECT_EQ(error_text(), "value refused by the host");
}

TEST_F(table_writer_test, points_take_x_y_and_the_z_and_m_the_class_has)
{
    // A point always takes X and Y, but Z and M only when the class has them, and missing trailing
    // coordinates become NaN; an empty vector puts an empty geometry that keeps the class's
    // awareness.
    const struct {
        const char* spec;
        std::vector<double> coordinates;
        const char* shape;
    } cases[] = {
        {"Point", {1, 2, nan, nan}, "point(1 2 nan nan)"},
        {"Point", {1, 2}, "point(1 2 nan nan)"},
        {"Point", {1, 2, 3, 4}, "point(1 2 nan nan)"},
        {"Point:Z", {1, 2, 3, 4}, "point(1 2 3 nan) Z"},
        {"Point:Z", {1, 2, 3}, "point(1 2 3 nan) Z"},
        {"Point:M", {1, 2, nan, 4}, "point(1 2 nan 4) M"},
        {"Point:Z:M", {1, 2, 3, 4}, "point(1 2 3 4) Z M"},
        {"Point:Z:M", {1, 2}, "point(1 2 nan nan) Z M"},
        {"Point:Z", {}, "empty Z"},
    };
    for (const auto& c : cases) {
        store->created = make<recorded_table>();
        writer_ptr writer = created_writer(c.spec);
        ASSERT_TRUE(writer) << c.spec;
        EXPECT_TRUE(writer->insert_point(c.coordinates)) << c.spec;
        EXPECT_EQ(row_buffer().shape, c.shape) << c.spec;
    }
}

TEST_F(table_writer_test, a_single_coordinate_or_a_geometry_that_cannot_be_made_is_refused)
{
    // A single coordinate is too few and puts nothing. A failing factory fails points and shapes
    // alike, and a buffer that refuses shapes fails the point as well.
    writer_ptr writer = created_writer("Point");
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->insert_point({1}));
    EXPECT_EQ(row_buffer().shape, "(none)");
    geometry_factory->answer = E_FAIL;
    EXPECT_FALSE(writer->insert_point({1, 2}));
    EXPECT_FALSE(writer->insert_shape({1}));
    geometry_factory->answer = S_OK;
    row_buffer().refuse_shapes = true;
    EXPECT_FALSE(writer->insert_point({1, 2}));
}

TEST_F(table_writer_test, points_carry_the_classes_spatial_reference)
{
    // A WKID in the shape spec becomes the shape field's spatial reference (code 2056 here), and
    // each point made carries that same reference object.
    shape_spec shape;
    shape.geometry_spec = "Point";
    shape.sr.wkid = 2056;
    writer_ptr writer(create_table(winc::utf8_to_utf16(scratch / "store.gdb/roads"), shape, false));
    ASSERT_TRUE(writer && writer->create());
    ASSERT_TRUE(writer->insert_point({1, 2}));
    auto* definition = static_cast<recorded_geometry_def*>(schema().at(1).definition.p);
    ASSERT_TRUE(definition->reference);
    LONG code = 0;
    definition->reference->get_factory_code(&code);
    EXPECT_EQ(code, 2056);
    ASSERT_EQ(geometry_factory->made_geometries.size(), 1u);
    EXPECT_EQ(geometry_factory->made_geometries[0]->reference.p, definition->reference.p);
}

TEST_F(table_writer_test, shape_buffers_are_imported_and_a_bad_one_fails_the_row)
{
    writer_ptr writer = created_writer("Polygon");
    ASSERT_TRUE(writer);
    // A shape buffer is imported and put, and an empty vector puts an empty geometry. A failed
    // import leaves the previous geometry in the buffer, so the caller must not store that row.
    EXPECT_TRUE(writer->insert_shape({5, 0, 0, 0, 9}));
    EXPECT_EQ(row_buffer().shape, "shape3(5 0 0 0 9)");
    EXPECT_TRUE(writer->insert_shape({}));
    EXPECT_EQ(row_buffer().shape, "empty");

    geometry_factory->import_answer = E_INVALIDARG;
    EXPECT_FALSE(writer->insert_shape({5, 0}));
    // The geometry was not put: the row must not be stored by the caller.
    EXPECT_EQ(row_buffer().shape, "empty");
}

TEST_F(table_writer_test, the_first_shape_that_is_not_simple_leaves_the_warning_once)
{
    // Shapes that are not simple are still put, but the simplicity test runs only once across the
    // three inserts, and its warning stays as the writer's last error.
    geometry_factory->simple = false;
    writer_ptr writer = created_writer("Polyline");
    ASSERT_TRUE(writer);
    writer_log().clear();
    EXPECT_TRUE(writer->insert_shape({1}));
    EXPECT_TRUE(writer->insert_shape({2}));
    EXPECT_TRUE(writer->insert_shape({}));
    EXPECT_THAT(writer_log(), ElementsAre("is_simple"));
    EXPECT_EQ(*writer->last_error(), not_simple_warning);
    // The warning's length is fixed at 111 bytes.
    EXPECT_EQ(std::string(not_simple_warning).size(), 111u);
    EXPECT_EQ(row_buffer().shape, "empty");
}

TEST_F(table_writer_test, with_validate_every_shape_is_simplified_and_there_is_no_warning)
{
    // With validate set, each shape is simplified before it is put, and no warning is left.
    geometry_factory->simple = false;
    writer_ptr writer = created_writer("Polygon", true);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->insert_shape({1}));
    EXPECT_EQ(row_buffer().shape, "shape3(1) simplified");
    EXPECT_TRUE(writer->last_error()->empty());
}

TEST_F(table_writer_test, points_are_never_tested_or_simplified)
{
    // For a point class neither the simplicity test nor simplification runs, whatever validate
    // says.
    geometry_factory->simple = false;
    for (const bool validate : {false, true}) {
        store->created = make<recorded_table>();
        writer_ptr writer = created_writer("Point", validate);
        ASSERT_TRUE(writer);
        writer_log().clear();
        EXPECT_TRUE(writer->insert_shape({1, 0, 0, 0}));
        EXPECT_TRUE(writer_log().empty());
        EXPECT_TRUE(writer->last_error()->empty());
    }
}

} // namespace
} // namespace tess::testing

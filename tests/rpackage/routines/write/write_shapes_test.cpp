// Shape buffers per row: polylines and polygons from the first element of
// coords, other types from coords itself.
#include "write_fixture.h"

#include "dispatch/error_reporting.h"

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(tess_write_test, shape_buffers_row_by_row_with_empty_geometry_where_none_is_given)
{
    const write_outcome out = run(R"(
        write(data = list(a = 1:5),
              coords = list(list(as.raw(c(1, 2)), NULL, 3.5, as.raw(9))),
              shape_info = list(type = "Polygon", hasZ = TRUE, WKID = 2056))
    )");
    EXPECT_FALSE(out.error);
    EXPECT_EQ(host_.created_shape.geometry_spec, "Polygon:Z");
    EXPECT_EQ(host_.created_shape.sr.wkid, 2056);
    // Four shapes for five rows: the warning, and row five past the list's
    // end gets an empty geometry.
    EXPECT_THAT(out.warnings, ElementsAre("length of shape != data.frame length"));
    EXPECT_THAT(stored(), ElementsAre("I4:1|SHAPE(1 2)", "I4:2|SHAPE()", "I4:3|SHAPE()", "I4:4|SHAPE(9)",
                                      "I4:5|SHAPE()"));
}

TEST_F(tess_write_test, other_types_take_coords_itself_as_the_list_of_shapes)
{
    EXPECT_FALSE(run("write(coords = list(as.raw(7), as.raw(c(8, 9))), shape_info = list(type = 'Multipoint'))")
                     .error);
    EXPECT_EQ(host_.created_shape.geometry_spec, "Multipoint");
    EXPECT_THAT(stored(), ElementsAre("SHAPE(7)", "SHAPE(8 9)"));

    // A type the host-access library does not accept is its error to report.
    host_.writer = recording_writer{};
    host_.hand_out_writer = false;
    host_.refusal_text = u"invalid geometry type :Circle";
    EXPECT_EQ(run("write(coords = list(as.raw(7)), shape_info = list(type = 'Circle'))").error,
              "invalid geometry type :Circle");
    // A text left by an earlier operation is not create_table's reason.
    host_.refusal_text.clear();
    host_.error_text = u"dataset not found";
    EXPECT_EQ(run("write(coords = list(as.raw(7)), shape_info = list(type = 'Circle'))").error, "unknown error");
}

TEST_F(tess_write_test, an_empty_polygon_list_writes_rows_without_shapes)
{
    const write_outcome out = run("write(data = list(a = 1L), coords = list(), shape_info = list(type = 'Polyline'))");
    EXPECT_FALSE(out.error);
    EXPECT_THAT(stored(), ElementsAre("I4:1|SHAPE()"));
}

TEST_F(tess_write_test, a_shape_of_an_unusable_type_ends_the_call_in_standalone_r)
{
    const write_outcome out = run(
        "write(data = list(a = 1:3), coords = list(list(as.raw(1), 'text', as.raw(3))), "
        "shape_info = list(type = 'Polyline'))");
    EXPECT_EQ(out.error, "unknown structure");
    EXPECT_THAT(stored(), ElementsAre("I4:1|SHAPE(1)"));
    EXPECT_EQ(host_.writer.destroyed, 1);
    EXPECT_THAT(host_.writer.calls, ::testing::Not(::testing::Contains("close")));
}

TEST_F(tess_write_test, in_process_a_shape_of_an_unusable_type_gives_an_empty_geometry_and_the_write_goes_on)
{
    EXPECT_EQ(run_in_process("pairlist(simplify = FALSE, shape_info = list(type = 'Polyline'), data = list(a = 1:3), "
                             "coords = list(list(as.raw(1), factor('f'), as.raw(3))), overwrite = FALSE)"),
              "unknown structure");
    EXPECT_THAT(stored(), ElementsAre("I4:1|SHAPE(1)", "I4:2|SHAPE()", "I4:3|SHAPE(3)"));
}

} // namespace
} // namespace tess::r::testing

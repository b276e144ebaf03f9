// Point geometry: coordinates from a matrix, a list or data columns named by
// coords, the shape description handed to create_table, and the shape errors,
// which end the call before anything is created.
#include "write_fixture.h"

#include "dispatch/error_reporting.h"

namespace tess::r::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(tess_write_test, point_coordinates_from_matrices_and_lists)
{
    const struct {
        const char* code;
        const char* spec;
        const char* first;
    } cases[] = {
        {"write(coords = cbind(c(1, 2), c(3, 4)), shape_info = list(type = 'Point'))", "Point", "POINT(1 3 nan nan)"},
        {"write(coords = cbind(1:2 + 0, 3:4, 5:6), shape_info = list(type = 'Point', hasM = TRUE))", "Point:M",
         "POINT(1 3 nan 5)"},
        {"write(coords = cbind(1:2 + 0, 3:4, 5:6), shape_info = list(type = 'Point', hasZ = NA, hasM = 'yes'))",
         "Point:Z", "POINT(1 3 5 nan)"},
        {"write(coords = cbind(1:2 + 0, 3:4, 5:6, 7:8), shape_info = list(type = 'Point', hasZ = TRUE, hasM = TRUE))",
         "Point:Z:M", "POINT(1 3 5 7)"},
        {"write(coords = list(c(1, 2), c(3, 4), c(5, 6), 'ignored'), shape_info = list(type = 'Point', hasZ = TRUE))",
         "Point:Z", "POINT(1 3 5 nan)"},
        {"write(coords = data.frame(x = c(1, 2), y = c(3, 4)), shape_info = c(type = 'Point'))", "Point",
         "POINT(1 3 nan nan)"},
    };
    // hasZ = NA counts as TRUE, and a non-logical hasM such as 'yes' is ignored. Coordinates run
    // x, y, then z, then m, and "nan" marks one that is absent. A list takes one vector per
    // coordinate and drops extras like 'ignored'. A data.frame and a named character shape_info
    // are accepted too. "+ 0" makes the matrix double, since integer coordinates are refused
    // below.
    for (const auto& c : cases) {
        host_.writer = recording_writer{};
        const write_outcome out = run(c.code);
        EXPECT_FALSE(out.error) << c.code;
        EXPECT_EQ(host_.created_shape.geometry_spec, c.spec) << c.code;
        // data NULL: one row per point, no fields of its own.
        ASSERT_EQ(stored().size(), 2u) << c.code;
        EXPECT_EQ(stored()[0], c.first) << c.code;
        // With data NULL the writer is asked to add no field.
        EXPECT_TRUE(host_.writer.fields.empty()) << c.code;
    }
}

TEST_F(tess_write_test, the_spatial_reference_comes_from_wkid_or_else_wkt)
{
    // A nonzero WKID wins, and the WKT is then not passed.
    run("write(coords = cbind(1, 2), shape_info = list(type = 'Point', WKID = 4326, WKT = 'ignored'))");
    EXPECT_EQ(host_.created_shape.sr.wkid, 4326);
    EXPECT_TRUE(host_.created_shape.sr.text.empty());

    // A WKID of 0 falls back to the WKT. Its single quotes become double quotes, which shape_info
    // given as a character vector also gets.
    run("write(coords = cbind(1, 2), shape_info = list(type = 'Point', WKID = 0L, WKT = \"GEOGCS['x']\"))");
    EXPECT_EQ(host_.created_shape.sr.wkid, 0);
    EXPECT_EQ(utf8(host_.created_shape.sr.text), "GEOGCS[\"x\"]");

    run("write(coords = cbind(1, 2), shape_info = c(type = 'Point', WKT = 'LOCAL_CS[\\'a\\']'))");
    EXPECT_EQ(utf8(host_.created_shape.sr.text), "LOCAL_CS[\"a\"]");
}

TEST_F(tess_write_test, shape_info_names_it_does_not_know_are_warned_about_in_order)
{
    const write_outcome out = run("write(coords = cbind(1, 2), shape_info = list(foo = 1, type = 'Point', "
                                  "type = 'Polygon', hasz = TRUE))");
    EXPECT_FALSE(out.error);
    // Names match with case, so "hasz" is unknown. A repeated "type" is warned about, and the
    // first one, Point, is used.
    EXPECT_THAT(out.warnings, ElementsAre("unknown shape_info field 'foo'", "unknown shape_info field 'type'",
                                          "unknown shape_info field 'hasz'"));
    EXPECT_EQ(host_.created_shape.geometry_spec, "Point");
}

TEST_F(tess_write_test, without_a_type_or_coords_the_data_goes_into_a_table)
{
    // Without a type, with an empty type, without coords, or without shape_info, the data goes
    // into a plain table with no geometry.
    for (const char* code : {"write(data = list(a = 1L), coords = cbind(1, 2), shape_info = list(hasZ = TRUE))",
                             "write(data = list(a = 1L), coords = cbind(1, 2), shape_info = list(type = ''))",
                             "write(data = list(a = 1L), shape_info = list(type = 'Point'))",
                             "write(data = list(a = 1L), coords = cbind(1, 2))"}) {
        host_.writer = recording_writer{};
        EXPECT_FALSE(run(code).error) << code;
        EXPECT_EQ(host_.created_shape.geometry_spec, "") << code;
        EXPECT_THAT(stored(), ElementsAre("I4:1|")) << code;
    }
}

TEST_F(tess_write_test, shape_errors_end_the_call_before_a_dataset_is_made)
{
    const struct {
        const char* coords;
        const char* shape_info;
        const char* error;
    } cases[] = {
        {"cbind(1L, 2L)", "list(type = 'Point')", "expected type of double for shape list"},
        {"cbind(1, 2, 3)", "list(type = 'Point')", "incorrect structue. matrix with 2 columns expected"},
        {"cbind(1, 2)", "list(type = 'Point', hasZ = TRUE)", "incorrect structue. matrix with 3 columns expected"},
        {"cbind(1, 2, 3)", "list(type = 'Point', hasZ = TRUE, hasM = TRUE)",
         "incorrect structue. matrix with 4 columns expected"},
        {"list(1)", "list(type = 'Point')", "incorrect list size for Point geometry"},
        {"list(1, 2L)", "list(type = 'Point')", "expected type of double for shape list"},
        {"list(c(1, 2), 3)", "list(type = 'Point')", "lists are not same sizes"},
        {"c('x', 'y')", "list(type = 'Point', hasM = TRUE)", "incorrect reference fields for Point geometry"},
        {"c(1, 2)", "list(type = 'Point')", "for Point geometry 'shape' shoud be matrix or list"},
        {"character(0)", "list(type = 'Point')", "for Point geometry 'shape' shoud be matrix or list"},
        {"as.raw(1)", "list(type = 'Polygon')", "'shape' shoud be list"},
        {"'x'", "list(type = 'Polyline')", "'shape' shoud be list"},
    };
    // A matrix must be double with 2 columns, plus one each for hasZ and hasM. A list needs double
    // vectors of the same length, and list(1) is too short for a Point. Character coords must name
    // 2 + hasZ + hasM fields, so with hasM two names are too few. A plain vector or an empty
    // character is refused for Point, and Polygon and Polyline require a list.
    for (const auto& c : cases) {
        const std::string code =
            std::string("write(data = list(a = 1L), coords = ") + c.coords + ", shape_info = " + c.shape_info + ")";
        EXPECT_EQ(run(code).error, c.error) << code;
        EXPECT_EQ(host_.create_calls, 0) << code;
    }
}

TEST_F(tess_write_test, in_process_a_shape_error_is_collected_and_still_nothing_is_made)
{
    // In process the shape error is collected and returned as text, not raised.
    EXPECT_EQ(run_in_process("pairlist(simplify = FALSE, shape_info = list(type = 'Point', hasZ = TRUE), "
                             "data = list(a = 1L), coords = cbind(1, 2), overwrite = FALSE)"),
              "incorrect structue. matrix with 3 columns expected");
    EXPECT_EQ(host_.create_calls, 0);
}

TEST_F(tess_write_test, more_rows_than_points_warn_and_get_empty_points)
{
    const write_outcome out =
        run("write(data = list(a = 1:3), coords = cbind(c(1, 2), c(3, 4)), shape_info = list(type = 'Point'))");
    EXPECT_FALSE(out.error);
    EXPECT_THAT(out.warnings, ElementsAre("length of shape != data.frame length"));
    // With three rows and two points there is a warning, and the third row gets an empty point.
    EXPECT_THAT(stored(), ElementsAre("I4:1|POINT(1 3 nan nan)", "I4:2|POINT(2 4 nan nan)", "I4:3|POINT EMPTY"));
}

TEST_F(tess_write_test, coordinates_from_data_columns_named_by_coords)
{
    const write_outcome out = run(R"(
        write(data = data.frame(id = 1:3, X = c(1, NA, 3), Y = c("10", "20", "x"), M = c(5L, 6L, NA),
                                stringsAsFactors = FALSE),
              coords = c("X", "Y", "M"), shape_info = list(type = "Point", hasM = TRUE))
    )");
    EXPECT_FALSE(out.error);
    // The coordinate columns are fields too; no length warning for them.
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_THAT(field_texts(), ElementsAre("id Integer 0", "X Double 0", "Y String 0", "M Integer 0"));
    // An NA X gives nan. The character Y is read as numbers, so "10" gives 10 and "x" gives nan.
    // An NA integer M gives nan.
    EXPECT_THAT(stored(), ElementsAre("I4:1|R8:1|BSTR:10|I4:5|POINT(1 10 nan 5)",
                                      "I4:2|NULL|BSTR:20|I4:6|POINT(nan 20 nan 6)",
                                      "I4:3|R8:3|BSTR:x|NULL|POINT(3 nan nan nan)"));
}

TEST_F(tess_write_test, a_coordinate_name_without_a_column_ends_the_call)
{
    const write_outcome out = run("write(data = list(X = 1, y = 2), coords = c('X', 'Y'), "
                                  "shape_info = list(type = 'Point'))");
    // The lowercase y column does not match 'Y'. The writer is destroyed once without ever being
    // created.
    EXPECT_EQ(out.error, "incorrect coords field refrence");
    EXPECT_FALSE(host_.writer.created);
    EXPECT_EQ(host_.writer.destroyed, 1);
    // A column without a reader names nothing either.
    host_.writer = recording_writer{};
    // A list column has no reader, so naming it as Y fails the same way.
    EXPECT_EQ(run("write(data = list(X = 1, Y = list(2)), coords = c('X', 'Y'), "
                  "shape_info = list(type = 'Point'))")
                  .error,
              "incorrect coords field refrence");
}

} // namespace
} // namespace tess::r::testing

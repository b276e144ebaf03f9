// The builder each field type and geometry format gets.
#include "selection/attribute_column_builders.h"
#include "selection/column_builder_choice.h"
#include "selection/geometry_column_builders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace tess {
namespace {

// The label follows the builder's dynamic type: "none" for null and "?" for any type not listed.
// json_sr is told apart from json by with_sr.
std::string builder_name(const column_builder* builder)
{
    if (!builder) return "none";
    if (dynamic_cast<const int_column_builder*>(builder)) return "int";
    if (dynamic_cast<const double_column_builder*>(builder)) return "double";
    if (dynamic_cast<const string_column_builder*>(builder)) return "string";
    if (dynamic_cast<const point_column_builder*>(builder)) return "point";
    if (dynamic_cast<const shape_buffer_column_builder*>(builder)) return "shape_buffer";
    if (dynamic_cast<const wkb_column_builder*>(builder)) return "wkb";
    if (auto* json = dynamic_cast<const json_column_builder*>(builder))
        return json->with_sr() ? "json_sr" : "json";
    return "?";
}

TEST(column_builder_choice, attribute_fields_by_type)
{
    // The field type codes map to builders as the table shows. Types 0, 1 and 6 give int (kind 1),
    // 2 and 3 give double (kind 2), 5 gives a double of kind 3, and 4, 10, 11 and 12 give string
    // (kind 4). Types 8, 9, 13 and -1 give no builder.
    const struct {
        LONG type;
        const char* builder;
        int32_t kind;
    } cases[] = {
        {0, "int", 1},    {1, "int", 1},    {6, "int", 1},     {2, "double", 2}, {3, "double", 2},
        {5, "double", 3}, {4, "string", 4}, {10, "string", 4}, {11, "string", 4}, {12, "string", 4},
        {8, "none", 0},   {9, "none", 0},   {13, "none", 0},   {-1, "none", 0},
    };
    for (const auto& c : cases) {
        // An attribute field passes an empty geometry_field, no reference and format 0, and the
        // builder must keep the name "f".
        std::unique_ptr<column_builder> builder = make_column_builder(u"f", c.type, {}, nullptr, false, 0);
        EXPECT_EQ(builder_name(builder.get()), c.builder) << c.type;
        if (builder) {
            EXPECT_EQ(builder->kind(), c.kind) << c.type;
            EXPECT_EQ(builder->name(), u"f");
        }
    }
}

TEST(column_builder_choice, geometry_fields_by_geometry_type_and_format)
{
    // The format picks the builder: 0 gives point for geometry type 1 and shape buffer otherwise,
    // 1 gives wkb, 2 gives json and 3 gives json with its spatial reference. Geometry types 1 to 4
    // give kinds 5 to 8, and any other geometry type gives kind 8.
    const struct {
        LONG geometry_type;
        int format;
        const char* builder;
        int32_t kind;
    } cases[] = {
        {1, 0, "point", 5},        {2, 0, "shape_buffer", 6}, {3, 0, "shape_buffer", 7}, {4, 0, "shape_buffer", 8},
        {1, 1, "wkb", 5},          {3, 1, "wkb", 7},          {1, 2, "json", 5},         {4, 2, "json", 8},
        {1, 3, "json_sr", 5},      {2, 3, "json_sr", 6},
        {9, 0, "shape_buffer", 8}, {9, 1, "wkb", 8},          {0, 1, "wkb", 8}, // not 1 to 4: polygon kind
        {1, 7, "point", 5},        {3, -1, "shape_buffer", 7}, // unknown formats read as 0
    };
    for (const auto& c : cases) {
        // The field says z but not m, and every geometry builder must carry those two flags
        // through.
        const geometry_field field{c.geometry_type, true, false};
        std::unique_ptr<column_builder> builder = make_column_builder(u"Shape", 7, field, nullptr, true, c.format);
        EXPECT_EQ(builder_name(builder.get()), c.builder) << c.geometry_type << "/" << c.format;
        ASSERT_TRUE(builder);
        EXPECT_EQ(builder->kind(), c.kind) << c.geometry_type << "/" << c.format;
        auto* geometry = dynamic_cast<geometry_column_builder*>(builder.get());
        ASSERT_TRUE(geometry);
        EXPECT_TRUE(geometry->has_z());
        EXPECT_FALSE(geometry->has_m());
    }
}

} // namespace
} // namespace tess

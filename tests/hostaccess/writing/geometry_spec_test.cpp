// The geometry specification grammar and the type-name lookup.
#include "writing/geometry_spec.h"
#include "datasets/geometry_type_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

struct spec_case {
    const char* spec;
    int code;
    bool has_z;
    bool has_m;
};

TEST(geometry_spec, grammar_table)
{
    const spec_case cases[] = {
        {"Point", 1, false, false},
        {"Point:Z", 1, true, false},
        {"Point:M", 1, false, true},
        {"Point:Z:M", 1, true, true},
        {"Point:M:Z", 1, false, true},  // only a Z right after the first colon counts
        {"Point:ZM", 1, true, false},   // M needs a colon of its own
        {"Point:Zx:M", 1, true, true},  // after the Z, the next colon decides
        {"Point:X", 1, false, false},
        {"Point:", 1, false, false},
        {"Point::Z", 1, false, false},
        {"Point:z:m", 1, false, false}, // case-sensitive
        {"Multipoint:Z:M:whatever", 2, true, true},
        {"Polyline:M", 3, false, true},
        {"Polygon:Z", 4, true, false},
        {"Poly", 3, false, false},      // a prefix selects the lowest code it starts
        {"Multi", 2, false, false},
        {"P", 1, false, false},
        {"Triangles", 22, false, false},
        {"Triangle", 18, false, false}, // TriangleStrip comes first
        {"8", 8, false, false},
        {"10", 10, false, false},
        {"1", 10, false, false},        // "1" is a prefix of "10"
        {"MultiPatch:Z", 9, true, false},
        {"Envelope", 5, false, false},
        {"Null", 0, false, false},
        {"Null:Z", 0, true, false},
        {"", 0, false, false},
        {":Z", 0, true, false},         // an empty type part selects Null
        {"point", 0, false, false},
        {"Points", 0, false, false},
        {"Circle:Z", 0, true, false},
        {"PolygonZ", 0, false, false},
    };
    for (const spec_case& c : cases) {
        bool has_z = !c.has_z, has_m = !c.has_m; // the parser must clear them
        EXPECT_EQ(parse_geometry_spec(c.spec, &has_z, &has_m), c.code) << c.spec;
        EXPECT_EQ(has_z, c.has_z) << c.spec;
        EXPECT_EQ(has_m, c.has_m) << c.spec;
    }
}

TEST(geometry_spec, null_spec_clears_the_flags_and_gives_zero)
{
    bool has_z = true, has_m = true;
    EXPECT_EQ(parse_geometry_spec(nullptr, &has_z, &has_m), 0);
    EXPECT_FALSE(has_z);
    EXPECT_FALSE(has_m);
}

TEST(geometry_spec, lookup_tells_null_from_no_match)
{
    EXPECT_EQ(lookup_geometry_type("Null"), 0);
    EXPECT_EQ(lookup_geometry_type(""), 0);
    EXPECT_EQ(lookup_geometry_type("Nul"), 0);
    EXPECT_EQ(lookup_geometry_type("Nulls"), -1);
    EXPECT_EQ(lookup_geometry_type("Circle"), -1);
}

TEST(geometry_type_names, every_name_selects_its_own_code)
{
    for (int code = 0; code < geometry_type_count; ++code) {
        const std::string name = geometry_type_names[static_cast<size_t>(code)];
        // "1" would select 10 only as a prefix; every full name selects itself.
        EXPECT_EQ(lookup_geometry_type(name), code) << name;
        EXPECT_EQ(geometry_type_name(code), name);
    }
    EXPECT_EQ(geometry_type_name(23), "23");
    EXPECT_EQ(geometry_type_name(-1), "-1");
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(geometry_spec, accepted_specifications_and_the_error_text_of_the_others)
{
    for (const char* good : {"", "Point", "Polygon:Z:M", "Triangles", "Poly", "Envelope:M", "8"})
        EXPECT_TRUE(geometry_spec_accepted(good)) << good;

    const std::pair<const char*, const char16_t*> bad[] = {
        {"Null", u"invalid geometry type :Null"},
        {":Z", u"invalid geometry type ::Z"},
        {":", u"invalid geometry type ::"},
        {"Circle:Z", u"invalid geometry type :Circle:Z"},
        {"point", u"invalid geometry type :point"},
        {"Points:M", u"invalid geometry type :Points:M"},
        {"Null:Z:M", u"invalid geometry type :Null:Z:M"},
    };
    for (auto [spec, text] : bad) {
        EXPECT_FALSE(geometry_spec_accepted(spec)) << spec;
        EXPECT_EQ(geometry_spec_error_text(spec), text) << spec;
    }
}

} // namespace
} // namespace tess

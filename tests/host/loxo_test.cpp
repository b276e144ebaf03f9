// loxo.so, the projection engine, loaded as its client loads it: by path,
// through its two entry points.
#include "host_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr size_t capacity = 3072;

using from_string_fn = const void* (*)(const char*);
using to_string_fn = const char* (*)(const void*, char*);

class loxo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Never closed: the engine's clients keep it to the end, and its
        // handles live as long as it does.
        module_ = dlopen((host_test::host_dir / "bin" / "loxo.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        from_string_ = reinterpret_cast<from_string_fn>(dlsym(module_, "loxo_coordsys_from_string"));
        to_string_ = reinterpret_cast<to_string_fn>(dlsym(module_, "loxo_coordsys_to_string"));
        ASSERT_NE(from_string_, nullptr);
        ASSERT_NE(to_string_, nullptr);
    }

    // The WKT for `text` through a buffer of exactly the engine's size, so
    // that a write past its end shows under the address sanitizer; "<null>"
    // when either step fails.
    std::string convert(const char* text)
    {
        const void* handle = from_string_(text);
        if (handle == nullptr) return "<null>";
        auto buffer = std::make_unique<char[]>(capacity);
        std::fill_n(buffer.get(), capacity, '\0');
        const char* result = to_string_(handle, buffer.get());
        if (result == nullptr) return "<null>";
        EXPECT_EQ(result, buffer.get());
        return std::string(result, strnlen(result, capacity));
    }

    void* module_ = nullptr;
    from_string_fn from_string_ = nullptr;
    to_string_fn to_string_ = nullptr;
};

// A geographic system named by `name`: its WKT grows one byte per byte of name.
std::string named_geographic(size_t name_length)
{
    return "GEOGCS[\"" + std::string(name_length, 'n') +
           "\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
           "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
}

TEST_F(loxo, reads_what_proj_reads_and_writes_the_hosts_wkt)
{
    struct expectation {
        const char* text;
        const char* wkt_start;
    };
    const expectation cases[] = {
        {"EPSG:4326", "GEOGCS[\"GCS_WGS_1984\""},
        {"epsg:32611", "PROJCS[\"WGS_1984_UTM_Zone_11N\""},
        // PROJ strings name a coordinate system with or without "+type=crs".
        {"+proj=longlat +datum=WGS84 +no_defs", "GEOGCS["},
        {"+proj=utm +zone=11 +datum=WGS84 +units=m +no_defs +type=crs", "PROJCS["},
        {"ESRI:54030", "PROJCS[\"World_Robinson\""},
        {R"(GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],)"
         R"(CS[ellipsoidal,2],AXIS["latitude",north,ANGLEUNIT["degree",0.0174532925199433]],)"
         R"(AXIS["longitude",east,ANGLEUNIT["degree",0.0174532925199433]],ID["EPSG",4326]])",
         "GEOGCS[\"GCS_WGS_1984\""},
    };
    for (const expectation& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string wkt = convert(c.text);
        EXPECT_EQ(wkt.rfind(c.wkt_start, 0), 0u) << wkt;
        EXPECT_EQ(wkt.find('\n'), std::string::npos);
    }
}

TEST_F(loxo, what_is_no_coordinate_system_gives_no_handle)
{
    const char* texts[] = {nullptr, "", "garbage", "+proj=nonesuch", "EPSG:0", "EPSG:99999999",
                           "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad", "GEOGCS[\"x\"]",
                           "\xff\xfe\x80"};
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "null");
        EXPECT_EQ(from_string_(text), nullptr);
    }
}

TEST_F(loxo, a_name_reads_only_as_the_system_of_exactly_that_name)
{
    EXPECT_EQ(convert("WGS 84").rfind("GEOGCS[\"GCS_WGS_1984\"", 0), 0u);
    EXPECT_EQ(convert("WGS 84 / UTM zone 11N").rfind("PROJCS[\"WGS_1984_UTM_Zone_11N\"", 0), 0u);
    // What PROJ alone matches approximately: a prefix, a part of a name,
    // another case, a trailing blank.
    for (const char* text : {"WGS", "nad", "NA", "wgs 84", "WGS 84 ", "UTM zone 11N"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(from_string_(text), nullptr);
    }
}

TEST_F(loxo, handles_belong_to_the_engine_and_a_text_read_again_reuses_its_handle)
{
    const void* first = from_string_("EPSG:4326");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(from_string_("EPSG:4326"), first);
    EXPECT_NE(from_string_("EPSG:32611"), first);

    char buffer[capacity];
    std::memset(buffer, '#', sizeof buffer);
    int not_a_handle = 0;
    EXPECT_EQ(to_string_(nullptr, buffer), nullptr);
    EXPECT_EQ(to_string_(&not_a_handle, buffer), nullptr);
    EXPECT_EQ(to_string_(first, nullptr), nullptr);
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(loxo, a_text_longer_than_the_buffer_fails_and_leaves_it_untouched)
{
    // Measure the text around a short name, then aim at the last fitting length.
    const size_t short_name = 16;
    const size_t overhead = convert(named_geographic(short_name).c_str()).size() - short_name;
    ASSERT_GT(overhead, 0u);
    const size_t longest_name = capacity - 1 - overhead;

    EXPECT_EQ(convert(named_geographic(longest_name).c_str()).size(), capacity - 1) << "with its zero, it fits";

    const void* too_long = from_string_(named_geographic(longest_name + 1).c_str());
    ASSERT_NE(too_long, nullptr) << "a valid system: only its text is too long";
    // The engine's buffer inside a larger block, so stray bytes past it show.
    std::string block(capacity + 64, '#');
    EXPECT_EQ(to_string_(too_long, block.data()), nullptr);
    EXPECT_EQ(block, std::string(capacity + 64, '#'));
    EXPECT_EQ(convert(named_geographic(4000).c_str()), "<null>");
}

TEST_F(loxo, exports_only_its_two_entry_points)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + (host_test::host_dir / "bin" / "loxo.so").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        if (fields >> address >> kind >> name) names.insert(name);
    }
    pclose(pipe);
    EXPECT_EQ(names, (std::set<std::string>{"loxo_coordsys_from_string", "loxo_coordsys_to_string"}));
}

} // namespace

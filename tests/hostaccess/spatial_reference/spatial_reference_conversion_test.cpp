// The text conversions over GDAL and projection-engine doubles: both caches,
// trimming, failures that leave no entry, the dialect morphs, the engine's
// bounded buffer, and that nothing GDAL hands out is kept.
#include "fake_host_files.h"
#include "installation_fixture.h"

#include "spatial_reference/conversion_caches.h"
#include "spatial_reference/spatial_reference_conversion.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

namespace tess::testing {
namespace {

constexpr char wkt[] = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]]";

class conversion_test : public installation_test {
protected:
    // A host installation whose bin folder holds the given GDAL double (none
    // when empty) and the engine double.
    void install(const std::string& gdal_double)
    {
        const std::filesystem::path bin = make_installation("host", FAKE_CORE_UNVERSIONED) / "bin";
        place_library(bin, "loxo.so", FAKE_LOXO);
        load_core(bin);
        // The same modules the conversions load, so the test can steer them.
        if (!gdal_double.empty()) {
            place_library(bin, "libgdal.so.32", gdal_double);
            gdal = LoadLibraryExW(winc::utf8_to_utf16((bin / "libgdal.so.32").string()).c_str(), nullptr, 0);
        }
        loxo = LoadLibraryExW(winc::utf8_to_utf16((bin / "loxo.so").string()).c_str(), nullptr, 0);
    }
    // Reads one of the GDAL double's counters by its exported name.
    int gdal_count(const char* name) { return double_entry<int (*)()>(gdal, name)(); }
    // Fixes the PROJ.4 text the double's export hands back for any WKT it imports.
    void set_proj4(const char* text) { double_entry<void (*)(const char*)>(gdal, "fake_gdal_set_proj4")(text); }

    HMODULE gdal = nullptr;
    HMODULE loxo = nullptr;
};

// One conversion fills both caches, so the reverse direction and a repeat are answered without
// another import. Zero live handles and texts mean every reference and exported string GDAL gave
// out was released.
TEST_F(conversion_test, wkt_to_proj4_round_trips_through_the_cache_without_gdal)
{
    install(FAKE_GDAL_FULL);
    ASSERT_NE(gdal, nullptr);
    set_proj4("+proj=longlat +datum=WGS84 +no_defs");
    EXPECT_EQ(proj4_from_wkt(wkt), "+proj=longlat +datum=WGS84 +no_defs");
    const int imports = gdal_count("fake_gdal_imports");

    EXPECT_EQ(wkt_from_proj4("+proj=longlat +datum=WGS84 +no_defs"), wkt);
    EXPECT_EQ(proj4_from_wkt(wkt), "+proj=longlat +datum=WGS84 +no_defs");
    EXPECT_EQ(gdal_count("fake_gdal_imports"), imports);
    EXPECT_EQ(gdal_count("fake_gdal_live_handles"), 0);
    EXPECT_EQ(gdal_count("fake_gdal_live_texts"), 0);
}

TEST_F(conversion_test, proj4_to_wkt_round_trips_through_the_cache_without_gdal)
{
    install(FAKE_GDAL_FULL);
    ASSERT_NE(gdal, nullptr);
    const std::string made = wkt_from_proj4("+proj=utm +zone=11");
    // The double's WKT export wraps the PROJ.4 text in FAKECS[...].
    EXPECT_EQ(made, "FAKECS[\"+proj=utm +zone=11\"]");
    const int imports = gdal_count("fake_gdal_imports");
    EXPECT_EQ(proj4_from_wkt(made), "+proj=utm +zone=11");
    EXPECT_EQ(gdal_count("fake_gdal_imports"), imports);
    EXPECT_EQ(gdal_count("fake_gdal_morph_calls"), 1); // the cache hit morphs nothing
    EXPECT_EQ(gdal_count("fake_gdal_live_handles"), 0);
    EXPECT_EQ(gdal_count("fake_gdal_live_texts"), 0);
}

// Only trailing spaces are trimmed, and this happens before either cache entry is written, so the
// reverse cache is keyed by the trimmed text. A trailing tab is kept in both the result and the
// key.
TEST_F(conversion_test, only_trailing_blanks_are_trimmed_before_caching)
{
    install(FAKE_GDAL_FULL);
    ASSERT_NE(gdal, nullptr);
    set_proj4("+proj=longlat +no_defs  ");
    EXPECT_EQ(proj4_from_wkt("WKT-A"), "+proj=longlat +no_defs");
    EXPECT_EQ(wkt_to_proj4_cache().at("WKT-A"), "+proj=longlat +no_defs");
    EXPECT_EQ(proj4_to_wkt_cache().at("+proj=longlat +no_defs"), "WKT-A");

    set_proj4("+proj=longlat +no_defs\t");
    EXPECT_EQ(proj4_from_wkt("WKT-B"), "+proj=longlat +no_defs\t");
    EXPECT_EQ(proj4_to_wkt_cache().at("+proj=longlat +no_defs\t"), "WKT-B");
}

TEST_F(conversion_test, failed_conversions_leave_no_entry_and_are_tried_again)
{
    install(FAKE_GDAL_FULL);
    ASSERT_NE(gdal, nullptr);
    const int imports = gdal_count("fake_gdal_imports");
    // A failure yields "" and is not cached, so the second call imports again (imports + 2).
    EXPECT_EQ(proj4_from_wkt("BAD text"), "");
    EXPECT_EQ(proj4_from_wkt("BAD text"), "");
    EXPECT_EQ(gdal_count("fake_gdal_imports"), imports + 2);
    EXPECT_EQ(wkt_from_proj4("not proj"), "");
    EXPECT_TRUE(wkt_to_proj4_cache().empty());
    EXPECT_TRUE(proj4_to_wkt_cache().empty());
    EXPECT_EQ(gdal_count("fake_gdal_live_handles"), 0);
    EXPECT_EQ(gdal_count("fake_gdal_live_texts"), 0);
}

TEST_F(conversion_test, a_throwing_dialect_morph_does_not_stop_the_conversion)
{
    install(FAKE_GDAL_FULL);
    ASSERT_NE(gdal, nullptr);
    // The morph throws on each call, yet both directions still produce text and free every handle.
    double_entry<void (*)(bool)>(gdal, "fake_gdal_set_morph_throws")(true);
    set_proj4("+proj=merc");
    EXPECT_EQ(proj4_from_wkt("WKT-M"), "+proj=merc");
    EXPECT_EQ(wkt_from_proj4("+proj=tmerc"), "FAKECS[\"+proj=tmerc\"]");
    EXPECT_EQ(gdal_count("fake_gdal_live_handles"), 0);
}

TEST_F(conversion_test, projection_engine_answers_when_gdal_cannot_read_proj4)
{
    // Without a PROJ.4 import, wkt_from_proj4 falls to the engine. Its trailing blanks are
    // trimmed, and the result is cached both ways, so the reverse lookup returns "loxo:a".
    install(FAKE_GDAL_MINIMAL); // no PROJ.4 import: the GDAL step is skipped
    ASSERT_NE(loxo, nullptr);
    double_entry<void (*)(const char*)>(loxo, "fake_loxo_set_result")("LOXOCS[\"a\"]   ");
    EXPECT_EQ(wkt_from_proj4("loxo:a"), "LOXOCS[\"a\"]");
    EXPECT_EQ(wkt_to_proj4_cache().at("LOXOCS[\"a\"]"), "loxo:a");
    EXPECT_EQ(proj4_from_wkt("LOXOCS[\"a\"]"), "loxo:a");
}

TEST_F(conversion_test, projection_engine_text_filling_its_buffer_counts_as_none)
{
    // No GDAL at all. An engine result that fills the buffer with no terminator is treated as no
    // text and is not cached.
    install("");
    ASSERT_NE(loxo, nullptr);
    double_entry<void (*)(bool)>(loxo, "fake_loxo_set_fill")(true);
    EXPECT_EQ(wkt_from_proj4("loxo:full"), "");
    EXPECT_TRUE(proj4_to_wkt_cache().empty());
}

// The second argument is the buffer start and the third its size. Text runs from the first
// argument to a zero inside the buffer; a null start or a missing zero, even from offset 2, gives
// "".
TEST(bounded_text, reads_up_to_the_terminator_or_not_at_all)
{
    char buffer[8] = "abc";
    EXPECT_EQ(bounded_text(buffer, buffer, sizeof buffer), "abc");
    EXPECT_EQ(bounded_text(buffer + 1, buffer, sizeof buffer), "bc");
    EXPECT_EQ(bounded_text(nullptr, buffer, sizeof buffer), "");
    char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(bounded_text(full, full, sizeof full), "");
    EXPECT_EQ(bounded_text(full + 2, full, sizeof full), "");
}

TEST(trim_trailing_blanks, removes_only_blanks_at_the_end)
{
    // Only spaces count as blanks, so a tab or newline ends the trimming: "+a\n " becomes "+a\n",
    // and all-space text becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"+a +b ", "+a +b"}, {"+a  \t", "+a  \t"}, {" +a", " +a"}, {"   ", ""}, {"+a\n ", "+a\n"}, {"", ""}};
    for (const auto& [in, out] : cases) {
        std::string text = in;
        trim_trailing_blanks(text);
        EXPECT_EQ(text, out) << '"' << in << '"';
    }
}

} // namespace
} // namespace tess::testing

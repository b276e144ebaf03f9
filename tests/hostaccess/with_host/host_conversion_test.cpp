// Spatial-reference conversions through the bound stand-in host, with the
// real GDAL and PROJ: PROJ.4 for geographic and projected codes, both caches,
// GDAL's data folder, and the host references made from specs.
#include "spatial_reference/conversion_caches.h"
#include "entry/error_channel.h"
#include "spatial_reference/gdal_library.h"
#include "host_api.h"
#include "spatial_reference/projection_engine.h"
#include "spatial_reference/spatial_reference.h"
#include "spatial_reference/spatial_reference_conversion.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace tess {
namespace {

using ::testing::HasSubstr;

// The strict WKT the host makes from a WKID alone. A failure is recorded with the code, and the
// text of whatever reference resulted is still returned.
std::string host_wkt(int32_t code)
{
    sr_spec spec;
    spec.wkid = code;
    spatial_reference_ptr reference;
    EXPECT_TRUE(make_spatial_reference(spec, reference, true)) << code;
    return winc::utf16_to_utf8(spatial_reference_wkt(reference));
}

// Stays -1 if the host does not fill in the code.
LONG factory_code(stelmar::spatial_reference* reference)
{
    LONG code = -1;
    EXPECT_EQ(reference->get_factory_code(&code), S_OK);
    return code;
}

// Loads GDAL through the binding and looks up CPLGetConfigOption by name. It is called with a null
// default, and "<unset>" covers both a missing symbol and an unset option.
std::string gdal_option(const char* key)
{
    gdal_binding gdal{};
    HMODULE module = load_gdal(gdal);
    EXPECT_NE(module, nullptr);
    using get_option = const char* (*)(const char*, const char*);
    auto get = reinterpret_cast<get_option>(GetProcAddress(module, "CPLGetConfigOption"));
    const char* value = get ? get(key, nullptr) : nullptr;
    return value ? value : "<unset>";
}

class bound_host_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts with GDAL_DATA unset, so it is the host's own setup that the GDAL
        // tests observe.
        unsetenv("GDAL_DATA");
        host = api(false);
        ASSERT_NE(host, nullptr);
        // An empty status message means the host bound.
        ASSERT_EQ(host->host_status()->message, u"") << "the build tree's host installation must bind";
    }
    void expect_no_error_text() { EXPECT_EQ(host->last_error(), u""); }

    host_api* host = nullptr;
};

TEST_F(bound_host_test, wkids_give_proj4_that_converts_back_from_the_cache)
{
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {4326, {"+proj=longlat", "+datum=WGS84"}},
        {32611, {"+proj=utm", "+zone=11", "+datum=WGS84"}},
    };
    for (const auto& [code, parts] : cases) {
        // The PROJ.4 text must hold each expected part and must not end in a space. The host's WKT
        // for the same code must be a key in the WKT-to-PROJ.4 cache that maps to exactly this
        // text, and converting the text back must give that WKT.
        const std::string proj4 = host->proj4_from_wkid(code);
        for (const std::string& part : parts) EXPECT_THAT(proj4, HasSubstr(part)) << code;
        EXPECT_NE(proj4.back(), ' ');
        const std::string wkt = host_wkt(code);
        EXPECT_EQ(wkt_to_proj4_cache().at(wkt), proj4);
        EXPECT_EQ(host->wkt_from_proj4(proj4), wkt) << code;
    }
    expect_no_error_text();
}

TEST_F(bound_host_test, proj4_gives_the_host_dialect_of_wkt_that_converts_back)
{
    const std::string proj4 = "+proj=utm +zone=11 +datum=WGS84 +units=m +no_defs";
    const std::string wkt = host->wkt_from_proj4(proj4);
    EXPECT_THAT(wkt, HasSubstr("PROJCS["));
    EXPECT_THAT(wkt, HasSubstr("D_WGS_1984")); // the vendor dialect's names
    // Converting back gives the input text exactly, because the cache already holds this pair.
    EXPECT_EQ(host->proj4_from_wkt(wkt), proj4);

    // Without the caches GDAL reads its own dialect back.
    wkt_to_proj4_cache().clear();
    // With the cache cleared, GDAL parses the WKT itself. Only the projection and the zone are
    // checked, since its text may differ from the input.
    const std::string again = host->proj4_from_wkt(wkt);
    EXPECT_THAT(again, HasSubstr("+proj=utm"));
    EXPECT_THAT(again, HasSubstr("+zone=11"));
    expect_no_error_text();
}

TEST_F(bound_host_test, failed_conversions_give_empty_text_and_no_entry)
{
    // GDAL's messages about them stay off the terminal.
    ::testing::internal::CaptureStderr();
    // A failed conversion returns empty text and adds no cache entry. Zero, negative and very
    // large WKIDs all fail the same way.
    EXPECT_EQ(host->proj4_from_wkt("PROJCS[\"broken\""), "");
    EXPECT_EQ(host->wkt_from_proj4("+proj=no_such_projection +ellps=WGS84"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(host->proj4_from_wkt("this is not WKT"), "");
    EXPECT_EQ(host->proj4_from_wkt(""), "");
    EXPECT_EQ(host->wkt_from_proj4("+proj=no_such_projection"), "");
    EXPECT_EQ(host->proj4_from_wkid(0), "");
    EXPECT_EQ(host->proj4_from_wkid(-1), "");
    EXPECT_EQ(host->proj4_from_wkid(999999999), "");
    EXPECT_TRUE(wkt_to_proj4_cache().empty());
    EXPECT_TRUE(proj4_to_wkt_cache().empty());
    expect_no_error_text();
}

TEST_F(bound_host_test, conversions_leave_the_error_channel_as_they_found_it)
{
    // An error set beforehand must survive the failed conversions that follow, so the conversions
    // neither clear nor overwrite the channel.
    set_error_info(u"an earlier failure");
    EXPECT_EQ(host->proj4_from_wkid(999999999), ""); // the host describes its own failure
    EXPECT_EQ(host->wkt_from_proj4("epsg:999999999"), "");
    EXPECT_EQ(host->last_error(), u"an earlier failure");
}

TEST_F(bound_host_test, gdal_is_pointed_at_the_installation_data)
{
    // The first successful conversion sets GDAL up. After it, GDAL_DATA points at the data folder
    // inside the host installation.
    ASSERT_NE(host->proj4_from_wkid(4326), "");
    EXPECT_EQ(gdal_option("GDAL_DATA"), std::string(TESS_HOST_DIR) + "/Resources/loxodata/gdaldata");
}

TEST_F(bound_host_test, gdal_data_already_set_is_kept)
{
    // A value already set in the environment is left as it is.
    setenv("GDAL_DATA", TESS_GDAL_DATA_DIR, 1);
    EXPECT_THAT(host->proj4_from_wkid(32611), HasSubstr("+proj=utm"));
    EXPECT_EQ(gdal_option("GDAL_DATA"), TESS_GDAL_DATA_DIR);
}

TEST_F(bound_host_test, projection_engine_reads_what_proj_reads)
{
    projection_engine_binding engine{};
    ASSERT_NE(load_projection_engine(engine), nullptr);
    for (const char* text : {"EPSG:4326", "+proj=longlat +datum=WGS84 +no_defs"}) {
        loxo_coordsys system = engine.coordsys_from_string(text);
        ASSERT_NE(system, nullptr) << text;
        // The engine writes into a fixed buffer. bounded_text reads the returned text no further
        // than the buffer's size.
        std::array<char, projection_engine_buffer_bytes> buffer{};
        const std::string wkt = bounded_text(engine.coordsys_to_string(system, buffer.data()), buffer.data(),
                                             buffer.size());
        EXPECT_THAT(wkt, HasSubstr("GEOGCS[")) << text;
    }
    // Text that names no coordinate system gives a null system.
    EXPECT_EQ(engine.coordsys_from_string("no coordinate system"), nullptr);
}

TEST_F(bound_host_test, a_positive_wkid_wins_over_any_text)
{
    spatial_reference_ptr reference;
    // A positive WKID decides the reference even when the text is not a reference at all. The list
    // made from it is freed with VariantClear.
    ASSERT_TRUE(make_spatial_reference(sr_spec{u"not a reference at all", 4326}, reference, true));
    EXPECT_EQ(factory_code(reference), 4326);
    VARIANT list = spatial_reference_to_list(reference);
    VariantClear(&list);
}

TEST_F(bound_host_test, text_is_read_as_wkt_then_as_a_name)
{
    spatial_reference_ptr by_name;
    // With WKID 0, "WGS 84" is not WKT and is matched as a name, giving code 4326. A negative WKID
    // is ignored, and the WKT text is used instead.
    ASSERT_TRUE(make_spatial_reference(sr_spec{u"WGS 84", 0}, by_name, true));
    EXPECT_EQ(factory_code(by_name), 4326);

    const std::u16string wkt = winc::utf8_to_utf16(host_wkt(32611));
    spatial_reference_ptr by_text;
    ASSERT_TRUE(make_spatial_reference(sr_spec{wkt, -3}, by_text, true));
    EXPECT_THAT(winc::utf16_to_utf8(spatial_reference_wkt(by_text)), HasSubstr("UTM"));
}

TEST_F(bound_host_test, strict_creation_fails_where_non_strict_gives_the_unknown_system)
{
    const sr_spec unknown_name{u"no such reference anywhere", 0};
    spatial_reference_ptr kept;
    ASSERT_TRUE(make_spatial_reference(sr_spec{u"", 4326}, kept, true));
    stelmar::spatial_reference* before = kept;
    // A failed strict creation leaves the output pointer as it was. An unknown name, an unknown
    // WKID and an empty spec all fail.
    EXPECT_FALSE(make_spatial_reference(unknown_name, kept, true));
    EXPECT_EQ(kept.p, before);
    EXPECT_FALSE(make_spatial_reference(sr_spec{u"", 999999999}, kept, true));
    EXPECT_FALSE(make_spatial_reference(sr_spec{}, kept, true));

    // Non-strict creation turns each of these into an unknown coordinate system. Element 1 of its
    // list is an array whose first entry is empty text and whose second is the factory code.
    for (const sr_spec& spec : {unknown_name, sr_spec{}, sr_spec{u"", -7}}) {
        spatial_reference_ptr fallback;
        ASSERT_TRUE(make_spatial_reference(spec, fallback, false));
        ASSERT_NE(fallback, nullptr);
        EXPECT_TRUE(CComQIPtr<stelmar::unknown_coordinate_system>(fallback));
        VARIANT list = spatial_reference_to_list(fallback);
        SAFEARRAY* values = static_cast<VARIANT*>(list.parray->pvData)[1].parray;
        VARIANT* entries = static_cast<VARIANT*>(values->pvData);
        EXPECT_EQ(std::u16string(entries[0].bstrVal, SysStringLen(entries[0].bstrVal)), u"");
        EXPECT_EQ(entries[1].lVal, factory_code(fallback));
        VariantClear(&list);
    }
}

} // namespace
} // namespace tess

// Texts that name an EPSG code, when neither GDAL nor the projection engine
// can be loaded: the host's own factory answers, and nothing is cached.
#include "fake_host_files.h"

#include "spatial_reference/conversion_caches.h"
#include "spatial_reference/gdal_library.h"
#include "entry/host_bin_dir.h"
#include "spatial_reference/projection_engine.h"
#include "spatial_reference/spatial_reference.h"
#include "spatial_reference/spatial_reference_conversion.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tess::testing {
namespace {

class epsg_fallback_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hostaccess-epsg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // A core library in a bin folder without GDAL or the engine decides
        // where they are looked for; the host's classes still come from the
        // build tree's registry.
        place_library(root / "bin", "Plexcore.so", FAKE_CORE_UNVERSIONED);
        load_core(root / "bin");
        ASSERT_EQ(winc::utf16_to_utf8(host_bin_dir()), (root / "bin").string());
        probe = std::make_unique<gdal_probe_double>(false);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        probe.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::unique_ptr<gdal_probe_double> probe;
};

std::string host_wkt(int32_t code)
{
    sr_spec spec;
    spec.wkid = code;
    spatial_reference_ptr reference;
    if (!make_spatial_reference(spec, reference, true)) return "<no reference>";
    return winc::utf16_to_utf8(spatial_reference_wkt(reference));
}

TEST_F(epsg_fallback_test, codes_in_the_text_come_from_the_host)
{
    gdal_binding gdal{};
    projection_engine_binding engine{};
    ASSERT_EQ(load_gdal(gdal), nullptr);
    ASSERT_EQ(load_projection_engine(engine), nullptr);

    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"+init=epsg:4326", 4326},  {"EPSG:4326", 4326},         {"4326", 4326},
        {"EPSG:32611", 32611},      {"+init=epsg:32611 +no_defs", 32611},
        {"epsg:abc", std::nullopt}, {"epsg:0", std::nullopt},    {"epsg:-4326", std::nullopt},
        {"epsg:43260000000", std::nullopt}, {"Epsg:4326", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, code] : cases) {
        const std::string wkt = wkt_from_proj4(text);
        if (code) {
            EXPECT_NE(wkt, "") << text;
            EXPECT_EQ(wkt, host_wkt(*code)) << text;
        } else {
            EXPECT_EQ(wkt, "") << text;
        }
    }
    EXPECT_TRUE(wkt_to_proj4_cache().empty());
    EXPECT_TRUE(proj4_to_wkt_cache().empty());
}

} // namespace
} // namespace tess::testing

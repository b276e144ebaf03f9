// Finding the host's bin folder from the loaded core library, and the text
// helpers at the edge to GDAL.
#include "fake_host_files.h"
#include "installation_fixture.h"

#include "spatial_reference/gdal_library.h"
#include "entry/host_bin_dir.h"
#include "spatial_reference/text_conversion.h"

#include <gtest/gtest.h>

namespace tess::testing {
namespace {

TEST(parent_folder, strips_the_last_element_and_its_separators_but_not_the_root)
{
    // Both '/' and '\' count as separators. A run of them before the last element is stripped, but
    // separators inside the remaining text stay, so "\/" survives in the third case. The root "/"
    // is kept, and a bare name gives empty text.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/opt/tess/bin/Plexcore.so", u"/opt/tess/bin"},
        {u"/opt/tess/bin//Plexcore.so", u"/opt/tess/bin"},
        {u"/opt/tess\\/bin\\Plexcore.so", u"/opt/tess\\/bin"},
        {u"/opt/tess/bin/", u"/opt/tess/bin"},
        {u"/Plexcore.so", u"/"},
        {u"//Plexcore.so", u"/"},
        {u"Plexcore.so", u""},
        {u"", u""}};
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(parent_folder(path), folder) << winc::utf16_to_utf8(path);
}

TEST(utf16_to_utf8, gives_empty_text_for_null_and_for_invalid_utf16)
{
    EXPECT_EQ(utf16_to_utf8(nullptr), "");
    EXPECT_EQ(utf16_to_utf8(u"caf\u00e9 \U0001F30D"), "caf\xc3\xa9 \xf0\x9f\x8c\x8d");
    const char16_t lone_surrogate[] = {u'a', 0xD800, u'b', 0};
    // A lone high surrogate makes the whole conversion fail to empty text, not a partial result.
    EXPECT_EQ(utf16_to_utf8(lone_surrogate), "");
}

class host_bin_dir_test : public installation_test {};

TEST_F(host_bin_dir_test, is_the_folder_of_the_loaded_core_however_long)
{
    // A 400-character folder checks that the core's path is not cut at a fixed buffer size.
    const std::filesystem::path bin = make_long_folder(400) / "bin";
    place_library(bin, "Plexcore.so", FAKE_CORE_UNVERSIONED);
    load_core(bin);
    EXPECT_EQ(winc::utf16_to_utf8(host_bin_dir()), bin.string());
    // The GDAL data folder is Resources/loxodata/gdaldata beside bin, under bin's parent.
    EXPECT_EQ(winc::utf16_to_utf8(gdal_data_folder()),
              (bin.parent_path() / "Resources/loxodata/gdaldata").string());
}

TEST_F(host_bin_dir_test, stays_empty_once_found_empty)
{
    // Nothing is loaded yet, so the folder is found empty and the GDAL data path is left relative.
    // Loading a core afterwards does not change that result.
    EXPECT_EQ(host_bin_dir(), u"");
    EXPECT_EQ(gdal_data_folder(), u"Resources/loxodata/gdaldata");
    load_core(make_installation("host", FAKE_CORE_UNVERSIONED) / "bin");
    EXPECT_EQ(host_bin_dir(), u"");
}

} // namespace
} // namespace tess::testing

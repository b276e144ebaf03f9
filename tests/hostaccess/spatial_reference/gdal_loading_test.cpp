// Loading GDAL by file name: the probe-object attempt on the default search
// path versus the bin-folder attempt, the order of the names, the data
// folder GDAL is pointed at, and GDAL builds that lack entry points.
#include "fake_host_files.h"
#include "installation_fixture.h"

#include "spatial_reference/gdal_library.h"
#include "entry/host_bin_dir.h"

#include "winc/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tess::testing {
namespace {

// Each test starts from a host installation with an unversioned fake core, and its bin folder is
// kept as the place where the tests drop GDAL doubles.
class gdal_loading_test : public installation_test {
protected:
    void SetUp() override
    {
        installation_test::SetUp();
        // Paired with CoUninitialize in TearDown, which runs before the base fixture's own
        // teardown so the two are released in reverse order.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Both variables are cleared so an inherited value cannot count as one set by the user,
        // which would make the loader leave them alone.
        unsetenv("GDAL_DATA");
        unsetenv("GDAL_DRIVER_PATH");
        install = make_installation("host", FAKE_CORE_UNVERSIONED);
        bin = install / "bin";
    }
    void TearDown() override
    {
        CoUninitialize();
        installation_test::TearDown();
    }

    // The data folder sits under the installation root, not under bin.
    std::string expected_data_folder() const { return (install / "Resources/loxodata/gdaldata").string(); }

    static std::string config_option(HMODULE gdal, const char* key)
    {
        // The entry is looked up at run time because the minimal double may not export it; a
        // missing entry and an unset option both read as "<unset>".
        auto get = double_entry<const char* (*)(const char*, const char*)>(gdal, "CPLGetConfigOption");
        const char* value = get ? get(key, nullptr) : nullptr;
        return value ? value : "<unset>";
    }
    // Unlike config_option, this assumes the double exports its counter of how many times an
    // option was set.
    static int config_sets(HMODULE gdal) { return double_entry<int (*)()>(gdal, "fake_gdal_config_sets")(); }

    static std::string environment(const char* name)
    {
        // "<unset>" keeps an unset variable apart from one set to empty text.
        const char* value = std::getenv(name);
        return value ? value : "<unset>";
    }

    std::filesystem::path install;
    std::filesystem::path bin;
};

// Of the two full libraries, .33 wins over .31. marker.so is there only to show afterwards that
// the bin folder has left the default search path.
TEST_F(gdal_loading_test, bin_folder_gives_newest_name_and_points_gdal_at_the_installation_data)
{
    place_library(bin, "libgdal.so.31", FAKE_GDAL_FULL);
    place_library(bin, "libgdal.so.33", FAKE_GDAL_FULL);
    place_library(bin, "marker.so", FAKE_GDAL_MINIMAL);
    load_core(bin);

    gdal_binding gdal{};
    HMODULE module = load_gdal(gdal);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module_path(module), (bin / "libgdal.so.33").string());
    // The full double exports every entry, so all nine are bound.
    for (auto* entry : {reinterpret_cast<void*>(gdal.new_spatial_reference),
                        reinterpret_cast<void*>(gdal.destroy_spatial_reference),
                        reinterpret_cast<void*>(gdal.export_to_proj4), reinterpret_cast<void*>(gdal.export_to_wkt),
                        reinterpret_cast<void*>(gdal.import_from_wkt),
                        reinterpret_cast<void*>(gdal.import_from_proj4), reinterpret_cast<void*>(gdal.free_text),
                        reinterpret_cast<void*>(gdal.morph_from_vendor_dialect),
                        reinterpret_cast<void*>(gdal.morph_to_vendor_dialect)})
        EXPECT_NE(entry, nullptr);
    EXPECT_EQ(config_option(module, "GDAL_DATA"), expected_data_folder());
    // GDAL takes the data folder as a config option, and the process environment is not written.
    EXPECT_EQ(environment("GDAL_DATA"), "<unset>"); // the option, not the environment

    // The bin folder joined the search path only for the load.
    EXPECT_EQ(LoadLibraryExW(u"marker.so", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS), nullptr);

    // Later calls reuse the module and leave GDAL's option as it now is.
    gdal_binding again{};
    EXPECT_EQ(load_gdal(again), module);
    // The second call returns the same module and does not set the option again, so the count
    // stays at 1.
    EXPECT_EQ(config_sets(module), 1);
}

TEST_F(gdal_loading_test, probe_object_searches_the_default_path_without_the_bin_folder)
{
    // With the probe double in place, load_gdal makes one probe object and takes whatever the
    // default search path finds: the .33 in the added directory, not the newer .34 in bin.
    gdal_probe_double probe(true);
    place_library(bin, "libgdal.so.34", FAKE_GDAL_FULL);
    const std::filesystem::path elsewhere = root / "elsewhere";
    place_library(elsewhere, "libgdal.so.33", FAKE_GDAL_FULL);
    load_core(bin);
    ASSERT_NE(AddDllDirectory(winc::utf8_to_utf16(elsewhere.string()).c_str()), nullptr);

    gdal_binding gdal{};
    HMODULE module = load_gdal(gdal);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(probe.created(), 1);
    EXPECT_EQ(module_path(module), (elsewhere / "libgdal.so.33").string());
    // The bin folder's library was never loaded at all.
    EXPECT_EQ(GetModuleHandleW(winc::utf8_to_utf16((bin / "libgdal.so.34").string()).c_str()), nullptr);
    EXPECT_EQ(config_option(module, "GDAL_DATA"), expected_data_folder());
}

TEST_F(gdal_loading_test, without_a_core_library_the_bin_folder_attempt_uses_bare_names)
{
    const std::filesystem::path elsewhere = root / "elsewhere";
    place_library(elsewhere, "libgdal.so.34", FAKE_GDAL_FULL);
    ASSERT_NE(AddDllDirectory(winc::utf8_to_utf16(elsewhere.string()).c_str()), nullptr);

    // No core was loaded, so there is no bin folder, names are tried bare, and the added directory
    // supplies the library.
    EXPECT_TRUE(host_bin_dir().empty());
    gdal_binding gdal{};
    HMODULE module = load_gdal(gdal);
    EXPECT_EQ(module_path(module), (elsewhere / "libgdal.so.34").string());
    // Loading the core later changes nothing: the folder was decided.
    load_core(bin);
    // The bin folder is decided on first use and stays empty even after a core appears.
    EXPECT_TRUE(host_bin_dir().empty());
}

TEST_F(gdal_loading_test, gdal_data_already_in_the_environment_is_left_alone)
{
    // The final 1 lets setenv overwrite any existing value.
    setenv("GDAL_DATA", "/data/of/my/own", 1);
    place_library(bin, "libgdal.so.32", FAKE_GDAL_FULL);
    load_core(bin);

    gdal_binding gdal{};
    HMODULE module = load_gdal(gdal);
    ASSERT_NE(module, nullptr);
    // With GDAL_DATA already in the environment, no option is set. The value GDAL reports is the
    // user's, and the driver path is not filled in either.
    EXPECT_EQ(config_sets(module), 0);
    EXPECT_EQ(config_option(module, "GDAL_DATA"), "/data/of/my/own");
    EXPECT_EQ(environment("GDAL_DRIVER_PATH"), "<unset>");
}

TEST_F(gdal_loading_test, gdal_without_config_options_gets_the_environment_and_still_loads)
{
    setenv("GDAL_DRIVER_PATH", "/plugins/of/my/own", 1);
    // The minimal double has no config options, so the data folder goes into the environment
    // instead. A driver path the user already set is kept.
    place_library(bin, "libgdal.so.33", FAKE_GDAL_MINIMAL);
    load_core(bin);

    gdal_binding gdal{};
    EXPECT_NE(load_gdal(gdal), nullptr); // no text export or PROJ.4 import: still a GDAL
    EXPECT_EQ(gdal.export_to_wkt, nullptr);
    EXPECT_EQ(gdal.import_from_proj4, nullptr);
    EXPECT_EQ(environment("GDAL_DATA"), expected_data_folder());
    EXPECT_EQ(environment("GDAL_DRIVER_PATH"), "/plugins/of/my/own");

    unsetenv("GDAL_DRIVER_PATH");
    // Once GDAL_DRIVER_PATH is unset, set_gdal_environment fills it with the bin folder's
    // gdalplugins.
    set_gdal_environment();
    EXPECT_EQ(environment("GDAL_DRIVER_PATH"), (bin / "gdalplugins").string());
}

TEST_F(gdal_loading_test, missing_required_entry_gives_no_gdal)
{
    // The newer .34 is tried first and loads, but it lacks a required entry. load_gdal then
    // returns null instead of falling back to .33.
    place_library(bin, "libgdal.so.34", FAKE_GDAL_INCOMPLETE);
    place_library(bin, "libgdal.so.33", FAKE_GDAL_FULL);
    load_core(bin);

    gdal_binding gdal{};
    EXPECT_EQ(load_gdal(gdal), nullptr);
    // The first library that loaded is kept; it does not become usable later.
    gdal_binding again{};
    EXPECT_EQ(load_gdal(again), nullptr);
    // The .33 beside it was never loaded, even on the second call.
    EXPECT_EQ(GetModuleHandleW(winc::utf8_to_utf16((bin / "libgdal.so.33").string()).c_str()), nullptr);
}

// A search that finds nothing is not remembered: once libgdal.so.31 appears, the next call loads
// it.
TEST_F(gdal_loading_test, no_gdal_anywhere_is_tried_again_on_the_next_call)
{
    load_core(bin);
    gdal_binding gdal{};
    EXPECT_EQ(load_gdal(gdal), nullptr);

    place_library(bin, "libgdal.so.31", FAKE_GDAL_FULL);
    EXPECT_EQ(module_path(load_gdal(gdal)), (bin / "libgdal.so.31").string());
}

} // namespace
} // namespace tess::testing

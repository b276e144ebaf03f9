// Geoprocessing values, tool parameters and the environment over the real
// stand-in host: values as the host application builds them for a tool.
#include "geoprocessing/enumerate_environment.h"
#include "geoprocessing/nuvex/gp_layer_data_source.h"
#include "geoprocessing/geodataset_extent_to_list.h"
#include "geoprocessing/gp_value_converters.h"
#include "geoprocessing/tool_parameters_object.h"
#include "entry/nuvex_host_api.h"
#include "gp_variant_text.h"
#include "open_map_fixture.h"

#include "stelmar/class_ids.h"
#include "stelmar/envelope.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/gp_environment.h"
#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using testing::gp_variant_text;

// The text of a VARIANT the caller owns, cleared afterwards.
std::string owned_text(VARIANT value)
{
    // Attach moves the parameter's contents into the holder and leaves the parameter empty, so the
    // holder's destructor frees whatever the converter allocated. Pass the VARIANT a converter
    // just returned, and never clear it again.
    CComVariant holder;
    holder.Attach(&value);
    return gp_variant_text(holder);
}
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each test gets a new parameter array on a freshly initialized apartment. building is a second
// interface on that same array, and every parameter a test adds goes through it.
class gp_host_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM has to be initialized on this thread before either CoCreateInstance call; TearDown
        // balances this with CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(array.CoCreateInstance(stelmar::clsid::gp_parameter_array, nullptr, 0x17), S_OK);
        // CComQIPtr queries the array for the building interface and holds null if the array lacks
        // it, which the assert below catches.
        building = CComQIPtr<stelmar::gp_parameter_building>(array);
        ASSERT_TRUE(building);
    }
    void TearDown() override
    {
        // Resetting to -1 lifts any allocation limit a test left in place. Unsetting the variable
        // drops the file path that the environment fixture sets. Both interfaces are released
        // before CoUninitialize so that no release runs after the apartment has closed.
        winc_fail_allocations_after(-1);
        unsetenv("TESS_HOST_ENVIRONMENT_FILE");
        building.Release();
        array.Release();
        CoUninitialize();
    }

    // A null text passes a default CComBSTR, which holds no string; that is how a parameter is
    // added without any value text.
    void append(const std::u16string& type, const char16_t* text, const std::u16string& member_type = u"",
                LONG direction = stelmar::gp_direction::input, const std::u16string& name = u"p")
    {
        ASSERT_EQ(building->append(CComBSTR(name.c_str()), direction, CComBSTR(type.c_str()),
                                   CComBSTR(member_type.c_str()), text ? CComBSTR(text) : CComBSTR()),
                  S_OK);
    }

    // Reads element index, queries it for the parameter interface and returns its value. The
    // HRESULTs are not checked, so callers must pass an index that holds a parameter.
    CComPtr<stelmar::gp_value> value_at(LONG index)
    {
        CComPtr<IUnknown> element;
        array->get_element(index, &element);
        CComPtr<stelmar::gp_value> value;
        CComQIPtr<stelmar::gp_parameter>(element)->get_value(&value);
        return value;
    }

    // Each call appends one more parameter to the shared array and returns the value of that last
    // element. Later value_at indices count these appends too.
    CComPtr<stelmar::gp_value> value(const std::u16string& type, const char16_t* text,
                                     const std::u16string& member_type = u"")
    {
        append(type, text, member_type);
        LONG count = 0;
        array->get_count(&count);
        return value_at(count - 1);
    }

    // gp_value_to_variant returns a VARIANT the caller owns. Writing it straight into the empty
    // VARIANT base of v hands ownership to v without a copy, and v clears it at the end of scope.
    static std::string converted(stelmar::gp_value* value)
    {
        CComVariant v;
        static_cast<VARIANT&>(v) = gp_value_to_variant(value);
        return gp_variant_text(v);
    }

    CComPtr<stelmar::gp_array> array;
    CComPtr<stelmar::gp_parameter_building> building;
};

TEST_F(gp_host_test, values_convert_by_their_type_name)
{
    struct conversion_case {
        std::u16string type, member_type;
        const char16_t* text;
        std::string expected;
    };
    // Booleans read as -1 because VARIANT_TRUE is -1. In "GPMultiValue:GPLong" the outer list
    // splits on ';' and each member splits on ','. So "1,2;3" becomes [[1,2],[3]].
    const conversion_case cases[] = {
        {u"GPLong", u"", u"42", "int 42"},
        {u"GPDouble", u"", u"1.5", "real 1.5"},
        {u"GPBoolean", u"", u"true", "bool -1"},
        {u"GPString", u"", u"a b", "text a b"},
        {u"GPLinearUnit", u"", u"5 Meters", "text 5 Meters"},
        {u"GPMultiValue", u"GPDouble", u"1;2;3.5", "[real 1,real 2,real 3.5]"},
        {u"GPMultiValue", u"GPLinearUnit", u"1 Meters;2 Feet", "[text 1 Meters,text 2 Feet]"},
        {u"GPMultiValue", u"GPMultiValue:GPLong", u"1,2;3", "[[int 1,int 2],[int 3]]"},
        // Members convert without the empty check: an empty number changes to 0.
        {u"GPMultiValue", u"GPDouble", u"1;;2", "[real 1,real 0,real 2]"},
        {u"GPExtent", u"", u"1 2 3 4", "{xmin=real 1,ymin=real 2,xmax=real 3,ymax=real 4}"},
        {u"GPExtent", u"", u"MAXOF", "text MAXOF"},
        {u"GPRasterLayer", u"", u"/data/dem.tif", "text /data/dem.tif"},
    };
    // SCOPED_TRACE labels any failure with the expected text, which tells the cases apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(converted(value(c.type, c.text, c.member_type)), c.expected);
    }
    EXPECT_EQ(converted(nullptr), "null");
    // Whatever the type, a parameter with no value text converts to null, never to a zero or an
    // empty string.
    for (const char16_t* type : {u"GPDouble", u"GPLong", u"GPBoolean", u"GPString", u"GPSpatialReference",
                                 u"GPCoordinateSystem", u"GPExtent", u"GPMultiValue", u"GPRasterLayer",
                                 u"GPFeatureLayer", u"GPLinearUnit"})
        EXPECT_EQ(converted(value(type, nullptr)), "null") << winc::utf16_to_utf8(type);
}

TEST_F(gp_host_test, the_type_specific_converters_cope_with_values_of_other_kinds)
{
    // A GPString value goes through every type-specific converter to show the fallback of each
    // one. The list converter gives an empty VARIANT, the extent and layer converters give the
    // text, and both reference converters give empty text.
    auto text = value(u"GPString", u"x");
    EXPECT_EQ(owned_text(gp_multivalue_to_variant(text)), "empty");
    EXPECT_EQ(owned_text(gp_extent_to_variant(text)), "text x");
    EXPECT_EQ(owned_text(gp_layer_data_source(text)), "text x");
    EXPECT_EQ(owned_text(gp_spatial_reference_to_variant(text)), "text ");
    EXPECT_EQ(owned_text(gp_coordinate_system_to_variant(text)), "text ");
    // An empty list through its own converter: an array tag without an array.
    EXPECT_EQ(owned_text(gp_multivalue_to_variant(value(u"GPMultiValue", nullptr, u"GPDouble"))),
              "[null]");
    EXPECT_EQ(owned_text(gp_spatial_reference_to_variant(value(u"GPSpatialReference", nullptr))),
              "text ");
    // An EPSG code in the value text comes back as full WKT, projected for 3857 and geographic for
    // 4326.
    EXPECT_THAT(converted(value(u"GPSpatialReference", u"EPSG:3857")), StartsWith("text PROJCS["));
    EXPECT_THAT(converted(value(u"GPCoordinateSystem", u"EPSG:4326")), StartsWith("text GEOGCS["));
}

TEST_F(gp_host_test, writing_null_into_a_text_value_empties_it)
{
    auto text = value(u"GPString", u"x");
    // A zero-initialized VARIANT with its tag set to VT_NULL. Writing it clears the text value, so
    // it then converts to null. After that, the double 2.5 written into the same string value is
    // stored as the text "2.5".
    VARIANT null_value{};
    null_value.vt = VT_NULL;
    EXPECT_EQ(variant_to_gp_value(null_value, text), S_OK);
    EXPECT_EQ(converted(text), "null");
    EXPECT_EQ(variant_to_gp_value(CComVariant(2.5), text), S_OK);
    EXPECT_EQ(converted(text), "text 2.5");
}

TEST_F(gp_host_test, a_member_array_that_cannot_grow_fails_the_whole_list)
{
    auto list = value(u"GPMultiValue", u"1;2;3", u"GPDouble");
    // With 0, 1 or 2 allocations allowed, growing the member array fails partway through the three
    // members. The converter throws instead of returning a shortened list. The limit is lifted
    // inside the loop so that gtest's own allocations and the next attempt are not refused.
    for (int allowed : {0, 1, 2}) {
        winc_fail_allocations_after(allowed);
        EXPECT_THROW(gp_multivalue_to_variant(list), CAtlException) << allowed;
        winc_fail_allocations_after(-1);
    }
    // After the failed attempts the value still converts whole, so a throw leaves the list
    // unchanged.
    EXPECT_EQ(converted(list), "[real 1,real 2,real 3]");
}

TEST_F(gp_host_test, layer_values_give_the_catalog_path_of_a_path_or_an_open_map_layer)
{
    // The process id in the folder name keeps test processes that run at the same time apart. The
    // fixtures tool writes a GeoTIFF there, and a zero exit status means it succeeded.
    const auto folder = std::filesystem::temp_directory_path() / ("gp-layers-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string dem = (folder / "dem.tif").string();
    const std::string command = std::string(TESS_FIXTURES_TOOL) + " tif '" + dem + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    CComPtr<stelmar::map_registration> map;
    ASSERT_EQ(map.CoCreateInstance(stelmar::clsid::open_map, nullptr, 0x17), S_OK);
    const std::u16string dem_path = winc::utf8_to_utf16(dem);
    // Adds a raster layer named Elevation over the new file. Both the layer name and the plain
    // path must then resolve to that same file path.
    ASSERT_EQ(map->add_layer(CComBSTR(u"Elevation"), stelmar::layer_kind::raster, CComBSTR(dem_path.c_str()),
                             VARIANT_TRUE),
              S_OK);
    EXPECT_EQ(converted(value(u"GPRasterLayer", u"Elevation")), "text " + dem);
    EXPECT_EQ(converted(value(u"GPRasterLayer", dem_path.c_str())), "text " + dem);
    // Clears the open map before the folder holding its file is removed.
    map->clear();

    // The extent of a geodataset or an envelope as a list; nothing for others.
    CComPtr<stelmar::geoprocessing_utilities> utilities;
    ASSERT_EQ(utilities.CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, 0x17), S_OK);
    CComPtr<IUnknown> raster;
    ASSERT_EQ(utilities->open_from_path(CComBSTR(dem_path.c_str()), &raster), S_OK);
    EXPECT_THAT(owned_text(geodataset_extent_to_list(raster)), StartsWith("{xmin=real "));
    CComPtr<stelmar::envelope> box;
    ASSERT_EQ(box.CoCreateInstance(stelmar::clsid::envelope, nullptr, 0x17), S_OK);
    // put_coords takes xmin, ymin, xmax, ymax in that order, as the expected list below confirms.
    box->put_coords(1, 2, 3, 4);
    EXPECT_EQ(owned_text(geodataset_extent_to_list(box)),
              "{xmin=real 1,ymin=real 2,xmax=real 3,ymax=real 4}");
    // The utilities object is neither a geodataset nor an envelope, so it gives null.
    EXPECT_EQ(owned_text(geodataset_extent_to_list(utilities)), "null");
    std::filesystem::remove_all(folder);
}

TEST_F(gp_host_test, parameters_split_into_inputs_and_outputs_in_the_arrays_order)
{
    // The array holds a, out, an envelope that is not a parameter, and b, in that order. The split
    // skips the envelope and keeps the order within each direction.
    append(u"GPDouble", u"1.5", u"", stelmar::gp_direction::input, u"a");
    append(u"GPLong", u"3", u"", stelmar::gp_direction::output, u"out");
    CComPtr<IUnknown> not_a_parameter;
    ASSERT_EQ(not_a_parameter.CoCreateInstance(stelmar::clsid::envelope, nullptr, 0x17), S_OK);
    ASSERT_EQ(building->append_element(not_a_parameter), S_OK);
    append(u"GPString", u"t", u"", stelmar::gp_direction::input, u"b");

    // Passing null as the first argument is enough here; all the parameters come from the array.
    tool_parameters* made = nuvex_host_api_object()->make_tool_parameters(nullptr, array.p);
    ASSERT_NE(made, nullptr);
    auto names = [](const std::vector<tool_parameter_entry>* list) {
        std::vector<std::string> read;
        for (const auto& entry : *list) read.push_back(winc::utf16_to_utf8(entry.name) + "=" + gp_variant_text(entry.value));
        return read;
    };
    EXPECT_THAT(names(made->inputs()), ::testing::ElementsAre("a=real 1.5", "b=text t"));
    EXPECT_THAT(names(made->outputs()), ::testing::ElementsAre("out=int 3"));

    // In range: true when the host takes the value, false when it refuses it.
    const CComVariant text_value(u"7"), refused(u"seven");
    // There is exactly one output, so index 0 is the only valid one. The text "7" converts into
    // the GPLong, which is parameter 1 of the array. "seven" is refused and leaves 7 in place.
    // Both -1 and 1 are out of range.
    EXPECT_TRUE(made->set_output(0, &text_value));
    EXPECT_EQ(converted(value_at(1)), "int 7");
    EXPECT_FALSE(made->set_output(0, &refused));
    EXPECT_EQ(converted(value_at(1)), "int 7");
    EXPECT_FALSE(made->set_output(-1, &text_value));
    EXPECT_FALSE(made->set_output(1, &text_value));
    // The entries keep what was converted at creation.
    EXPECT_EQ(gp_variant_text((*made->outputs())[0].value), "int 3");
    // Passing 1 to destroy frees the object. It must not be used afterwards.
    made->destroy(1);

    // Whatever allocation fails, a list comes back whole or the split fails
    // with a text (and frees the object); never a list with members missing.
    append(u"GPMultiValue", u"1;2", u"GPDouble", stelmar::gp_direction::input, u"list");
    int failed_splits = 0;
    for (int allowed = 0; allowed < 40; ++allowed) {
        nuvex_host_api_object()->last_error();
        // Only the split runs under the limit; the checks that follow run with allocation
        // unrestricted again.
        winc_fail_allocations_after(allowed);
        tool_parameters* split = nuvex_host_api_object()->make_tool_parameters(nullptr, array.p);
        winc_fail_allocations_after(-1);
        if (!split) {
            ++failed_splits;
            // The text itself needs memory, which is still refused then.
            EXPECT_THAT(winc::utf16_to_utf8(nuvex_host_api_object()->last_error()),
                        ::testing::AnyOf("out of memory", ""));
            continue;
        }
        // Only the list-typed input is checked. If the split succeeds, the list must hold both
        // members.
        for (const auto& entry : *split->inputs())
            if (entry.value.vt == (VT_ARRAY | VT_VARIANT)) {
                EXPECT_EQ(gp_variant_text(entry.value), "[real 1,real 2]");
            }
        split->destroy(1);
    }
    // At least one limit in the range must make the split fail. Otherwise the loop never reached a
    // failure path.
    EXPECT_GT(failed_splits, 0);

    // A null array gives an object with no inputs and no outputs, so even index 0 is out of range
    // for set_output.
    tool_parameters* empty = nuvex_host_api_object()->make_tool_parameters(nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->inputs()->empty());
    EXPECT_TRUE(empty->outputs()->empty());
    EXPECT_FALSE(empty->set_output(0, &text_value));
    empty->destroy(1);
}

TEST_F(gp_host_test, outputs_round_trip_the_values_r_sends)
{
    struct round_trip {
        std::u16string type, member_type;
        CComVariant sent;
        std::string read_back;
    };
    VARIANT null_value{};
    // A VARIANT of type VT_NULL, used to show that null written to a number or a text value reads
    // back as null.
    null_value.vt = VT_NULL;
    const round_trip cases[] = {
        {u"GPDouble", u"", CComVariant(2.25), "real 2.25"},
        {u"GPLong", u"", CComVariant(12), "int 12"},
        {u"GPLong", u"", CComVariant(12.0), "int 12"},
        {u"GPBoolean", u"", CComVariant(true), "bool -1"},
        {u"GPString", u"", CComVariant(u"text"), "text text"},
        {u"GPCoordinateSystem", u"", CComVariant(u"EPSG:4326"), "GEOGCS"},
        {u"GPExtent", u"", CComVariant(u"0 1 2 3"), "{xmin=real 0,ymin=real 1,xmax=real 2,ymax=real 3}"},
        {u"GPMultiValue", u"GPLong", CComVariant(u"1;2"), "[int 1,int 2]"},
        {u"GPFeatureLayer", u"", CComVariant(u"/out/a.gdb/b"), "text /out/a.gdb/b"},
        {u"GPDouble", u"", CComVariant(null_value), "null"},
        {u"GPString", u"", CComVariant(null_value), "null"},
    };
    // Every case is an output with no value text. So case i is both array element i and output
    // index i.
    for (const auto& c : cases) append(c.type, nullptr, c.member_type, stelmar::gp_direction::output);
    tool_parameters* made = nuvex_host_api_object()->make_tool_parameters(nullptr, array.p);
    ASSERT_NE(made, nullptr);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].read_back);
        // Writes the value through the tool-parameters object, then reads the host's parameter
        // directly. The double 12.0 written to a GPLong reads back as int 12.
        EXPECT_TRUE(made->set_output(i, &cases[i].sent));
        EXPECT_THAT(converted(value_at(i)), HasSubstr(cases[i].read_back));
    }
    made->destroy(1);
}

class gp_environment_test : public gp_host_test {
protected:
    // Names and values in the order the callback receives them.
    struct delivered {
        std::vector<std::string> names, values;
    };

    // The callback returns true to go on. A negative stop_after never stops. With stop_after 3,
    // the third entry makes the size 3, and 3 < 3 is false, so enumeration ends and returns false.
    static bool enumerate(delivered& out, int stop_after = -1)
    {
        return nuvex_host_api_object()->enumerate_environment([&](wide_string& name, VARIANT& value) {
            out.names.push_back(winc::utf16_to_utf8(name));
            out.values.push_back(gp_variant_text(value));
            return stop_after < 0 || static_cast<int>(out.names.size()) < stop_after;
        });
    }

    void use_file(const std::string& content)
    {
        // The process id and a counter that grows with each call give every call its own file
        // name. setenv with 1 overwrites any earlier path.
        file_ = std::filesystem::temp_directory_path() /
                ("gp-env-" + std::to_string(getpid()) + "-" + std::to_string(++files_) + ".json");
        std::ofstream(file_) << content;
        setenv("TESS_HOST_ENVIRONMENT_FILE", file_.c_str(), 1);
    }
    void TearDown() override
    {
        // Removes the test's file before the base TearDown unsets the variable and closes COM.
        if (!file_.empty()) std::filesystem::remove(file_);
        gp_host_test::TearDown();
    }

    std::filesystem::path file_;
    // The host reads each file once per process: every test writes its own.
    static inline int files_ = 0;
};

TEST_F(gp_environment_test, the_default_settings_arrive_in_order_with_empty_values_as_null)
{
    delivered read;
    // With no environment file set, the defaults arrive: twelve settings from workspace to
    // XYTolerance. An empty workspace comes back as null.
    ASSERT_TRUE(enumerate(read));
    ASSERT_EQ(read.names.size(), 12u);
    EXPECT_EQ(read.names.front(), "workspace");
    EXPECT_EQ(read.values.front(), "null");
    EXPECT_EQ(read.names[2], "cellSize");
    EXPECT_EQ(read.values[2], "real 30.5");
    EXPECT_EQ(read.values[7], "{xmin=real -180,ymin=real -90,xmax=real 180,ymax=real 90}");
    EXPECT_EQ(read.values[8], "[text NAD_1983_To_WGS_1984_1,text NAD_1927_To_WGS_1984_4]");
    EXPECT_EQ(read.names.back(), "XYTolerance");
}

TEST_F(gp_environment_test, a_callback_that_stops_ends_the_enumeration_false)
{
    delivered read;
    EXPECT_FALSE(enumerate(read, 3));
    EXPECT_EQ(read.names.size(), 3u);
}

TEST_F(gp_environment_test, fifty_settings_all_arrive)
{
    // Builds a JSON array of fifty objects such as {"name": "s0", "type": "GPLong", "value": 0}. A
    // comma goes before every object except the first.
    std::string content = "[";
    for (int i = 0; i < 50; ++i)
        content += (i ? "," : "") + std::string(R"({"name": "s)") + std::to_string(i) + R"(", "type": "GPLong", "value": )" +
                   std::to_string(i) + "}";
    use_file(content + "]");
    delivered read;
    ASSERT_TRUE(enumerate(read));
    ASSERT_EQ(read.names.size(), 50u);
    EXPECT_EQ(read.names[49], "s49");
    EXPECT_EQ(read.values[49], "int 49");
}

TEST_F(gp_environment_test, an_unreadable_file_or_an_empty_callback_fails_with_a_text)
{
    // "[{" is cut-off JSON. Nothing may reach the callback, and the error text must name the file.
    use_file("[{");
    delivered read;
    EXPECT_FALSE(enumerate(read));
    EXPECT_TRUE(read.names.empty());
    EXPECT_THAT(winc::utf16_to_utf8(nuvex_host_api_object()->last_error()), HasSubstr(file_.string()));

    unsetenv("TESS_HOST_ENVIRONMENT_FILE");
    // A default-constructed std::function is empty, and calling it throws bad_function_call.
    // Enumeration reports that as false, with the exception's text.
    EXPECT_FALSE(nuvex_host_api_object()->enumerate_environment(environment_callback()));
    EXPECT_THAT(winc::utf16_to_utf8(nuvex_host_api_object()->last_error()), HasSubstr("bad_function_call"));
}

} // namespace
} // namespace tess

// The other Dorrin steps over doubles: datasets by open-map name or path,
// the data behind its layers, layer values, JSON rows and the environment.
#include "dorrin_layer_doubles.h"
#include "fake_geometry.h"
#include "record_contents.h"

#include "datasets/layer_data.h"
#include "datasets/open_host_dataset.h"
#include "entry/error_channel.h"
#include "entry/process_mode.h"
#include "geoprocessing/enumerate_environment.h"
#include "geoprocessing/gp_value_converters.h"
#include "selection/column_record_ops.h"
#include "selection/geometry_column_builders.h"

#include "stelmar/gp_environment.h"
#include "stelmar/gp_parameters.h"
#include "stelmar/gp_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tess::testing {
namespace {

// What the open map holds under a name: a layer or another member, with the
// interfaces a case gives it.
class fake_map_entry final : public fake_com<stelmar::layer, stelmar::member_validity, stelmar::dataset> {
public:
    // Reports validity from the valid flag. Which interfaces a case can reach through it is set
    // with answer_only.
    HRESULT get_valid(VARIANT_BOOL* out) override
    {
        *out = valid ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(u"entry");
        return S_OK;
    }
    // Type code 5, which the type-name table names "FeatureClass".
    HRESULT get_type(LONG* type) override
    {
        *type = 5;
        return S_OK;
    }
    HRESULT get_can_delete(VARIANT_BOOL* out) override
    {
        *out = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT delete_dataset() override { return E_NOTIMPL; }
    HRESULT get_property_set(stelmar::property_set** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    bool valid = true;
};

// A feature or raster layer value whose data source is a catalog path.
class fake_layer_value final
    : public fake_com<stelmar::gp_value, stelmar::gp_layer_value, stelmar::gp_data_element> {
public:
    HRESULT get_data_type(stelmar::gp_data_type** type) override
    {
        *type = nullptr;
        return S_FALSE;
    }
    HRESULT get_is_empty(VARIANT_BOOL* empty) override
    {
        *empty = VARIANT_FALSE;
        return S_OK;
    }
    // The value's own text. The converter test expects this text rather than the catalog path.
    HRESULT get_text(BSTR* text) override
    {
        *text = copy_bstr(u"roads");
        return S_OK;
    }
    HRESULT set_empty() override { return E_NOTIMPL; }
    HRESULT set_text(BSTR, IUnknown** answer) override
    {
        *answer = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_data_element(stelmar::gp_data_element** element) override
    {
        // The value is its own data element, so the catalog path can be reached through the value.
        return give(static_cast<stelmar::gp_data_element*>(this), element);
    }
    HRESULT get_catalog_path(BSTR* path) override
    {
        *path = copy_bstr(u"/data/a.gdb/roads");
        return S_OK;
    }
};

// A settings array of one environment setting, whose value is a layer value.
class fake_settings final
    : public fake_com<stelmar::gp_array, stelmar::gp_environment_setting, stelmar::gp_environment_holder> {
public:
    // gp_array
    HRESULT get_count(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
    // There is only one element and the index is ignored. The element is this object, which is
    // also the environment setting.
    HRESULT get_element(LONG, IUnknown** element) override { return give<IUnknown>(unknown(), element); }
    // gp_environment_holder
    HRESULT get_settings(stelmar::gp_array** settings) override
    {
        // The holder's settings array is this same object, so one fake serves all three
        // interfaces.
        return give(static_cast<stelmar::gp_array*>(this), settings);
    }
    // gp_environment_setting
    HRESULT get_name(BSTR* name) override
    {
        *name = copy_bstr(u"workspace");
        return S_OK;
    }
    // The setting's value is the held layer value, handed out as a gp_value.
    HRESULT get_value(stelmar::gp_value** value) override { return give(static_cast<stelmar::gp_value*>(held.p), value); }

    fake_ptr<fake_layer_value> held = make<fake_layer_value>();
};

class fake_dorrin_raster_layer final
    : public fake_com<stelmar::dorrin_raster_layer, stelmar::dorrin_raster_layer_data> {
public:
    // Both getters give S_FALSE and nothing while their pointer is empty.
    HRESULT get_raster(IUnknown** out) override { return hand_out(raster, out, S_FALSE); }
    HRESULT get_object(IUnknown** out) override { return hand_out(data, out, S_FALSE); }
    CComPtr<IUnknown> raster;
    CComPtr<IUnknown> data;
};

// Both faces of the Dorrin host's geoprocessing utilities.
class fake_dorrin_utilities final
    : public fake_com<stelmar::geoprocessing_utilities, stelmar::dorrin_geoprocessing_utilities> {
public:
    HRESULT find_layer(BSTR name, IUnknown** found) override
    {
        // Each lookup records its kind and the name it got, so a case can check which steps ran
        // and in what order.
        looked_up.push_back(u"layer " + text(name));
        return hand_out(layer, found, S_FALSE);
    }
    HRESULT find_map_member(BSTR name, IUnknown** found) override
    {
        looked_up.push_back(u"member " + text(name));
        return hand_out(member, found, S_FALSE);
    }
    HRESULT open_from_path(BSTR name, IUnknown** found) override
    {
        looked_up.push_back(u"path " + text(name));
        return hand_out(opened, found, S_FALSE);
    }
    HRESULT open_image_service(BSTR name, IUnknown** found) override
    {
        // Image-service lookups are recorded but always find nothing.
        looked_up.push_back(u"service " + text(name));
        *found = nullptr;
        return S_FALSE;
    }
    HRESULT get_selected_ids(IUnknown*, stelmar::enum_ids** ids) override
    {
        *ids = nullptr;
        return E_NOTIMPL;
    }
    HRESULT make_feature_class_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }
    HRESULT make_table_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }
    HRESULT make_dataset_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }
    HRESULT get_environment(IUnknown** environment) override { return hand_out(settings, environment, S_FALSE); }

    CComPtr<IUnknown> layer;
    CComPtr<IUnknown> member;
    CComPtr<IUnknown> opened;
    CComPtr<IUnknown> settings;
    std::vector<std::u16string> looked_up;

private:
    // Reads the name by its BSTR length, and treats a null BSTR as empty text.
    static std::u16string text(BSTR name) { return name ? std::u16string(name, SysStringLen(name)) : u""; }
    static HRESULT no_name(stelmar::dataset_name** name)
    {
        *name = nullptr;
        return S_FALSE;
    }
};

class dorrin_layer_access : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Registers the factory so that creating the geoprocessing utilities class yields the fake
        // instance. Tests may swap that instance between calls.
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::geoprocessing_utilities, utilities, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    void TearDown() override
    {
        // in_process_mode is shared state, so it is reset before the next test.
        in_process_mode = false;
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }
    // Always the factory's current instance, so it follows the swap each case makes.
    fake_dorrin_utilities& lookups() { return *utilities->instance; }

    fake_ptr<fake_instance_factory<fake_dorrin_utilities>> utilities =
        make<fake_instance_factory<fake_dorrin_utilities>>();

private:
    DWORD cookie_ = 0;
};

TEST_F(dorrin_layer_access, a_name_of_the_open_map_settles_the_lookup_whatever_its_kind)
{
    enum class found { nothing, layer, member };
    enum class result { null, entry, opened };
    const struct {
        const char* what;
        bool in_process;
        found where;
        bool valid;
        bool answers_validity;
        bool answers_dataset;
        result expected;
        // Lookups run in order: layer, map member, then path. In process, an entry found as a
        // layer or member settles the result even when it is invalid or has no dataset, and then
        // no path is opened. Standalone, the map is skipped and only the path is tried.
        std::vector<std::u16string> lookups;
    } cases[] = {
        {"a valid layer", true, found::layer, true, true, true, result::entry, {u"layer roads"}},
        {"an invalid layer hides the path", true, found::layer, false, true, true, result::null, {u"layer roads"}},
        {"a layer without data", true, found::layer, true, true, false, result::null, {u"layer roads"}},
        {"a member", true, found::member, true, false, true, result::entry, {u"layer roads", u"member roads"}},
        {"an invalid member", true, found::member, false, true, true, result::null, {u"layer roads", u"member roads"}},
        {"nothing in the map", true, found::nothing, true, true, true, result::opened,
         {u"layer roads", u"member roads", u"path roads"}},
        {"standalone, the layer's name is a path", false, found::layer, false, true, true, result::opened,
         {u"path roads"}},
    };
    for (const auto& c : cases) {
        // A fresh utilities instance per case restarts the looked_up record.
        utilities->instance = make<fake_dorrin_utilities>();
        in_process_mode = c.in_process;
        fake_ptr<fake_map_entry> entry = make<fake_map_entry>();
        entry->valid = c.valid;
        if (c.where == found::layer) {
            // A layer that lacks the dataset interface has no data, so the result is null while
            // the lookup still stops at the layer.
            if (c.answers_dataset) entry->answer_only<stelmar::layer, stelmar::dataset>();
            else entry->answer_only<stelmar::layer>();
            lookups().layer = entry->unknown();
        } else {
            // A member without the validity interface counts as valid: the "a member" case expects
            // the entry itself.
            if (c.answers_validity) entry->answer_only<stelmar::member_validity, stelmar::dataset>();
            else entry->answer_only<stelmar::dataset>();
            if (c.where == found::member) lookups().member = entry->unknown();
        }
        // What opening by path would return. It is expected only when the map gives nothing, or
        // when running standalone.
        fake_ptr<fake_dataset> opened = make_feature_class(u"roads");
        lookups().opened = opened->unknown();

        CComPtr<IUnknown> result = open_host_dataset(u"roads");
        // Both sides are compared as dataset interface pointers, the form open_host_dataset gives
        // out.
        IUnknown* expected = c.expected == result::entry    ? static_cast<IUnknown*>(static_cast<stelmar::dataset*>(entry.p))
                             : c.expected == result::opened ? static_cast<IUnknown*>(static_cast<stelmar::dataset*>(opened.p))
                                                            : nullptr;
        EXPECT_EQ(result.p, expected) << c.what;
        EXPECT_EQ(lookups().looked_up, c.lookups) << c.what;
    }
}

TEST_F(dorrin_layer_access, layers_give_their_feature_class_and_raster_dataset)
{
    fake_ptr<fake_dataset> roads = make_feature_class(u"roads");
    fake_ptr<fake_dorrin_layer> layer = make<fake_dorrin_layer>();
    CComPtr<stelmar::feature_class> found;
    // The layer's feature-class getter gives S_FALSE and nothing, so layer_table returns false.
    EXPECT_FALSE(layer_table(layer, std::addressof(found))) << "a layer without a feature class has no table";
    layer->feature_class = CComQIPtr<stelmar::feature_class>(roads->unknown()).p;
    EXPECT_TRUE(layer_table(layer, std::addressof(found)));
    EXPECT_EQ(found.p, layer->feature_class.p);
    found.Release();
    EXPECT_TRUE(layer_table(roads, std::addressof(found))) << "a feature class is its own";

    fake_ptr<fake_dataset> raster_dataset = make<fake_dataset>(12, u"dem.tif");
    raster_dataset->answer_only<stelmar::dataset, stelmar::raster_dataset>();
    fake_ptr<fake_raster> raster = make<fake_raster>();
    raster->dataset = raster_dataset->unknown();
    CComPtr<stelmar::raster_dataset> out;
    // This feature layer answers no raster interface, and a raster object by itself is no raster
    // layer either.
    EXPECT_FALSE(layer_raster(layer, out));
    EXPECT_FALSE(layer_raster(raster, out)) << "a raster is no raster layer";

    // Through the layer's raster and its colour-map access, or the second face.
    fake_ptr<fake_dorrin_raster_layer> through_raster = make<fake_dorrin_raster_layer>();
    // Answering only the first interface, the layer reaches its dataset through its raster and the
    // raster's dataset.
    through_raster->answer_only<stelmar::dorrin_raster_layer>();
    through_raster->raster = raster->unknown();
    through_raster->data = raster_dataset->unknown();
    EXPECT_TRUE(layer_raster(through_raster, out));
    EXPECT_EQ(out.p, CComQIPtr<stelmar::raster_dataset>(raster_dataset->unknown()).p);
    out.Release();
    through_raster->raster.Release();
    // With the raster gone, the call fails even though data is set. This object does not answer
    // the second interface.
    EXPECT_FALSE(layer_raster(through_raster, out)) << "the second face is not asked";

    fake_ptr<fake_dorrin_raster_layer> through_data = make<fake_dorrin_raster_layer>();
    // Answering only the data interface, the dataset comes from get_object.
    through_data->answer_only<stelmar::dorrin_raster_layer_data>();
    through_data->data = raster_dataset->unknown();
    EXPECT_TRUE(layer_raster(through_data, out));
    EXPECT_EQ(out.p, CComQIPtr<stelmar::raster_dataset>(raster_dataset->unknown()).p);
}

TEST_F(dorrin_layer_access, json_rows_are_null_and_layer_values_are_their_text)
{
    fake_geometry shape;
    json_column_builder builder(u"Shape", 5, false, false, nullptr, false, true);
    for (int i = 0; i < 2; ++i) {
        CComVariant value;
        static_cast<VARIANT&>(value) = shape.as_value();
        // Two geometry values are appended. Every row of the finished record comes out as VT_NULL.
        ASSERT_TRUE(builder.append(value));
    }
    // column_record_ptr takes ownership of the finished record.
    column_record_ptr record(builder.finish());
    const std::vector<const PROPVARIANT*> rows = elements_of(record->data);
    ASSERT_EQ(rows.size(), 2u);
    for (const PROPVARIANT* row : rows) EXPECT_EQ(row->vt, VT_NULL);

    // The value's text, not the path of the data behind it.
    fake_ptr<fake_layer_value> value = make<fake_layer_value>();
    for (const char16_t* type : {u"GPFeatureLayer", u"GPRasterLayer"}) {
        CComVariant text;
        // to_variant returns a raw VARIANT. Assigning it into the CComVariant lets the wrapper
        // free the string.
        static_cast<VARIANT&>(text) = gp_value_converters().at(type).to_variant(value);
        ASSERT_EQ(text.vt, VT_BSTR);
        // Both layer types give the value's text, "roads", not the catalog path behind it.
        EXPECT_EQ(std::u16string(text.bstrVal), u"roads");
    }
}

TEST_F(dorrin_layer_access, the_environment_comes_from_the_utilities_accessor)
{
    std::vector<std::u16string> names;
    const auto collect = [&](wide_string& name, VARIANT&) {
        names.push_back(name);
        return true;
    };
    // A text left from an earlier call is not this failure's reason.
    set_error_info(u"an earlier call's text");
    // No environment object is given, so the call fails and overwrites the earlier text with its
    // own reason.
    EXPECT_FALSE(enumerate_environment(collect)) << "no environment object";
    EXPECT_EQ(com_error_text(), u"the host's geoprocessing environment cannot be reached");
    lookups().settings = make<fake_settings>()->unknown();
    EXPECT_TRUE(enumerate_environment(collect));
    EXPECT_EQ(names, std::vector<std::u16string>{u"workspace"});
    // Each enumerate_environment call creates its own utilities instance: two calls, two
    // creations.
    EXPECT_EQ(utilities->created, 2);
}

} // namespace
} // namespace tess::testing

// The host's open map: layers and other members registered by the host
// application and found by name through the geoprocessing utilities.
#include "open_map_test_support.h"

#include "com_object.h"
#include "fixtures.h"

namespace {

using namespace host_test;

class open_map : public open_map_test {
protected:
    void SetUp() override
    {
        open_map_test::SetUp();
        // A fatal failure in the base fixture leaves no map to build files for.
        if (HasFatalFailure()) return;
        fixtures::make_catalog_gdb(path("catalog.gdb"));
        fixtures::make_geotiff(path("elevation.tif"));
    }

    HRESULT add(const char16_t* name, LONG kind, const std::string& relative, bool valid = true)
    {
        // The fixture path is converted to UTF-16 for the BSTR the map takes.
        CComBSTR source(winc::utf8_to_utf16(path(relative)).c_str());
        // The caller's validity flag is passed through, so a good source can still be registered
        // as switched off.
        return map_->add_layer(CComBSTR(name), kind, source, valid ? VARIANT_TRUE : VARIANT_FALSE);
    }

    CComPtr<IUnknown> member(const char16_t* name, HRESULT expected = S_OK)
    {
        CComPtr<IUnknown> found;
        // Expecting S_FALSE lets a test check that a name is absent; the pointer returned then
        // stays null.
        EXPECT_EQ(utilities_->find_map_member(CComBSTR(name), &found), expected);
        return found;
    }

    static bool valid(IUnknown* object)
    {
        // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a get_valid that never writes the flag
        // reads as not valid.
        VARIANT_BOOL flag = 7;
        EXPECT_EQ(CComQIPtr<stelmar::layer>(object)->get_valid(&flag), S_OK);
        return flag == VARIANT_TRUE;
    }
};

TEST_F(open_map, a_feature_layer_leads_to_its_feature_class_both_ways)
{
    ASSERT_EQ(add(u"Roads", stelmar::layer_kind::feature, "catalog.gdb/network/roads"), S_OK);
    // The layer was added as "Roads" and is found as "roads", while get_name below still returns
    // the name as given.
    CComPtr<IUnknown> roads = layer(u"roads"); // names match without regard to case
    ASSERT_TRUE(roads);
    EXPECT_TRUE(valid(roads));
    EXPECT_TRUE(answers<stelmar::feature_layer>(roads));
    EXPECT_TRUE(answers<stelmar::layer_display>(roads));
    EXPECT_FALSE(answers<stelmar::raster_layer>(roads));
    EXPECT_FALSE(answers<stelmar::image_layer>(roads));
    EXPECT_FALSE(answers<stelmar::dataset>(roads));

    CComPtr<stelmar::feature_class> direct;
    ASSERT_EQ(CComQIPtr<stelmar::feature_layer>(roads)->get_feature_class(&direct), S_OK);
    EXPECT_EQ(name_of(direct), "roads");

    CComPtr<stelmar::display> display;
    ASSERT_EQ(CComQIPtr<stelmar::layer_display>(roads)->get_display(&display), S_OK);
    CComPtr<IUnknown> shown;
    ASSERT_EQ(display->get_data(&shown), S_OK);
    EXPECT_TRUE(answers<stelmar::feature_class>(shown));

    CComBSTR name;
    CComQIPtr<stelmar::layer>(roads)->get_name(&name);
    EXPECT_EQ(utf8(name), "Roads");
    // A name registered with add_layer is not found through find_map_member.
    member(u"Roads", S_FALSE); // a layer is not a member of the other kind
}

TEST_F(open_map, broken_sources_make_invalid_layers)
{
    struct row {
        const char16_t* name;
        LONG kind;
        const char* relative;
        bool valid;
    };
    const row rows[] = {
        {u"gone", stelmar::layer_kind::feature, "catalog.gdb/missing", true},
        {u"switched off", stelmar::layer_kind::feature, "catalog.gdb/wells", false},
        {u"wrong kind", stelmar::layer_kind::feature, "elevation.tif", true},
        {u"table as layer", stelmar::layer_kind::feature, "catalog.gdb/owners", true},
        {u"vector as raster", stelmar::layer_kind::raster, "catalog.gdb/wells", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(winc::utf16_to_utf8(r.name));
        // Registration succeeds for each broken source; the fault shows only as an invalid layer.
        ASSERT_EQ(add(r.name, r.kind, r.relative, r.valid), S_OK);
        CComPtr<IUnknown> found = layer(r.name);
        ASSERT_TRUE(found);
        EXPECT_FALSE(valid(found));
    }
    CComPtr<stelmar::feature_class> none;
    // A layer whose source is missing gives S_FALSE and leaves the feature class null.
    EXPECT_EQ(CComQIPtr<stelmar::feature_layer>(layer(u"gone"))->get_feature_class(&none), S_FALSE);
    EXPECT_EQ(none.p, nullptr);
}

TEST_F(open_map, raster_and_image_layers_lead_to_their_raster_dataset)
{
    ASSERT_EQ(add(u"dem", stelmar::layer_kind::raster, "elevation.tif"), S_OK);
    ASSERT_EQ(add(u"photo", stelmar::layer_kind::image, "elevation.tif"), S_OK);

    CComPtr<IUnknown> dem = layer(u"dem");
    EXPECT_TRUE(valid(dem));
    CComPtr<IUnknown> data;
    ASSERT_EQ(CComQIPtr<stelmar::raster_layer>(dem)->get_data(&data), S_OK);
    EXPECT_TRUE(answers<stelmar::raster_dataset>(data));

    CComPtr<IUnknown> photo = layer(u"photo");
    EXPECT_TRUE(valid(photo));
    // An image layer over the same file does not answer the raster layer interface; its dataset is
    // reached through colormap_access instead.
    EXPECT_FALSE(answers<stelmar::raster_layer>(photo));
    CComPtr<IUnknown> raster;
    ASSERT_EQ(CComQIPtr<stelmar::image_layer>(photo)->get_raster(&raster), S_OK);
    CComQIPtr<stelmar::colormap_access> access(raster);
    ASSERT_TRUE(access);
    CComPtr<IUnknown> dataset;
    ASSERT_EQ(access->get_raster_dataset(&dataset), S_OK);
    EXPECT_TRUE(answers<stelmar::raster_dataset>(dataset));
    EXPECT_EQ(name_of(dataset), "elevation.tif");
}

// A double the map keeps as it is: a layer whose validity flag is false.
class switched_off_layer final : public host::com_object<switched_off_layer, stelmar::layer> {
public:
    // Whatever the map does with it, this double always reports itself as switched off.
    HRESULT get_valid(VARIANT_BOOL* valid) override
    {
        *valid = VARIANT_FALSE;
        return S_OK;
    }
    // The name is allocated for the caller, who owns and frees the BSTR.
    HRESULT get_name(BSTR* name) override
    {
        *name = SysAllocString(u"double");
        return S_OK;
    }
};

TEST_F(open_map, members_are_kept_as_given_and_replaced_by_name)
{
    CComPtr<IUnknown> owners = open(path("catalog.gdb/owners"));
    ASSERT_EQ(map_->add_member(CComBSTR(u"Owners"), owners), S_OK);
    CComPtr<IUnknown> found = member(u"owners");
    // The map hands back the very object it was given.
    EXPECT_EQ(found.p, owners.p);
    // A member added with add_member is not found as a layer.
    layer(u"owners", S_FALSE);

    CComPtr<IUnknown> double_layer;
    ASSERT_EQ(switched_off_layer::create_instance(IID_IUnknown, reinterpret_cast<void**>(&double_layer)), S_OK);
    // "OWNERS" replaces "Owners" because names match without regard to case; since the double
    // answers the layer interface, it is then found as a layer and no longer as a member.
    ASSERT_EQ(map_->add_member(CComBSTR(u"OWNERS"), double_layer), S_OK); // replaces
    member(u"owners", S_FALSE);
    CComPtr<IUnknown> replaced = layer(u"Owners");
    EXPECT_EQ(replaced.p, double_layer.p);
    EXPECT_FALSE(valid(replaced));

    // Every instance of the class fills the one map of the host.
    CComPtr<stelmar::map_registration> other;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::open_map, nullptr, 0x17, winc::iid_of<stelmar::map_registration>(),
                               reinterpret_cast<void**>(&other)),
              S_OK);
    // The first remove finds the name and the second finds nothing; the second instance reached
    // the first instance's entry.
    EXPECT_EQ(other->remove(CComBSTR(u"owners")), S_OK);
    EXPECT_EQ(other->remove(CComBSTR(u"owners")), S_FALSE);
    layer(u"owners", S_FALSE);
}

TEST_F(open_map, registration_refuses_what_it_cannot_keep)
{
    // An empty name and the kinds 0 and 4 are refused.
    EXPECT_EQ(add(u"", stelmar::layer_kind::feature, "catalog.gdb/wells"), E_INVALIDARG);
    EXPECT_EQ(add(u"odd", 0, "catalog.gdb/wells"), E_INVALIDARG);
    EXPECT_EQ(add(u"odd", 4, "catalog.gdb/wells"), E_INVALIDARG);
    EXPECT_EQ(map_->add_member(CComBSTR(u"nothing"), nullptr), E_INVALIDARG);
    // A null name or a null object is refused just as an empty one is.
    EXPECT_EQ(map_->add_member(nullptr, open(path("catalog.gdb/wells"))), E_INVALIDARG);
    layer(u"odd", S_FALSE);
    member(u"nothing", S_FALSE);
    CComPtr<IUnknown> found;
    // A null name finds nothing (S_FALSE), while a null out pointer is an error (E_POINTER).
    EXPECT_EQ(utilities_->find_layer(nullptr, &found), S_FALSE);
    EXPECT_EQ(utilities_->find_layer(CComBSTR(u"x"), nullptr), E_POINTER);
}

TEST_F(open_map, clearing_empties_the_map)
{
    ASSERT_EQ(add(u"wells", stelmar::layer_kind::feature, "catalog.gdb/wells"), S_OK);
    ASSERT_EQ(map_->add_member(CComBSTR(u"visits"), open(path("catalog.gdb/visits"))), S_OK);
    // clear removes entries of both kinds, layers and members.
    EXPECT_EQ(map_->clear(), S_OK);
    layer(u"wells", S_FALSE);
    member(u"visits", S_FALSE);
}

} // namespace

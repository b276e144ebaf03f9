// The Dorrin installation's open map, from its own Plexcore.so loaded beside
// the Nuvex one (each keeps a map of its own): the Dorrin roles only, the
// layers' dataset face, the user's selection and the definition as selection
// sets, and the geoprocessing utilities' Dorrin face.
#include "dataset_test_support.h"
#include "host_test_support.h"

#include "fixtures.h"

#include "stelmar/dorrin_layers.h"
#include "winc/loader.h"
#include "winc/safearray.h"

namespace {

using namespace host_test;
using get_class_object = HRESULT (*)(REFCLSID, REFIID, void**);

// Creates the map and utilities through the class factory of the Dorrin installation's
// Plexcore.so, called directly rather than through COM registration, so every object here comes
// from that library.
class dorrin_open_map : public dataset_test {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        // An ASSERT inside the base SetUp returns only from that function, so its fatal failure
        // must be checked here before going on.
        if (HasFatalFailure()) return;
        fixtures::make_geopackage(path("sample.gpkg"));
        fixtures::make_geotiff(path("elevation.tif"));
        const std::string plexcore = (dorrin_host_dir / "bin" / "Plexcore.so").string();
        HMODULE module = LoadLibraryW(winc::utf8_to_utf16(plexcore).c_str());
        ASSERT_NE(module, nullptr);
        // All objects in this fixture come from this DllGetClassObject, through create.
        get_ = reinterpret_cast<get_class_object>(GetProcAddress(module, "DllGetClassObject"));
        ASSERT_NE(get_, nullptr);
        map_ = create<stelmar::map_registration>(stelmar::clsid::open_map);
        lookups_ = create<stelmar::dorrin_geoprocessing_utilities>(stelmar::clsid::geoprocessing_utilities);
        ASSERT_TRUE(map_ && lookups_);
    }
    void TearDown() override
    {
        // The map is cleared before its reference is dropped. The base TearDown, which
        // uninitialises COM, runs last, after every interface here is released.
        if (map_) map_->clear();
        map_.Release();
        lookups_.Release();
        dataset_test::TearDown();
    }

    // Gives null when the factory cannot be had or CreateInstance fails. The HRESULT is dropped,
    // and SetUp's ASSERT_TRUE reports the null instead.
    template <class I> CComPtr<I> create(const CLSID& clsid)
    {
        CComPtr<IClassFactory> factory;
        CComPtr<I> made;
        if (get_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) == S_OK)
            factory->CreateInstance(nullptr, winc::iid_of<I>(), reinterpret_cast<void**>(&made));
        return made;
    }

    // The source is the scratch-folder path of relative. A false valid is passed as VARIANT_FALSE.
    HRESULT add(const char16_t* name, LONG kind, const std::string& relative, bool valid = true)
    {
        CComBSTR source(winc::utf8_to_utf16(path(relative)).c_str());
        return map_->add_layer(CComBSTR(name), kind, source, valid ? VARIANT_TRUE : VARIANT_FALSE);
    }

    CComPtr<IUnknown> layer(const char16_t* name)
    {
        CComPtr<IUnknown> found;
        // The tests add "Wells" and look it up as "wells", so a lookup that succeeds here shows
        // find_layer ignores case.
        EXPECT_EQ(lookups_->find_layer(CComBSTR(name), &found), S_OK);
        return found;
    }

    static LONG count_of(stelmar::selection_set* set)
    {
        // Stays -1 for a null set or a get_count that fails without writing.
        LONG count = -1;
        if (set) set->get_count(&count);
        return count;
    }

    get_class_object get_ = nullptr;
    CComPtr<stelmar::map_registration> map_;
    CComPtr<stelmar::dorrin_geoprocessing_utilities> lookups_;
};

// A VT_I4 vector, or another type of array to be refused.
SAFEARRAY* ids_of(const std::vector<LONG>& ids, VARTYPE type = VT_I4)
{
    // A zero-based vector of ids.size() elements. Only a VT_I4 array gets the ids copied in; other
    // types keep their initial contents, which is enough for a call that must refuse them. The
    // caller destroys the array.
    SAFEARRAY* array = SafeArrayCreateVector(type, 0, ULONG(ids.size()));
    void* data = nullptr;
    if (type == VT_I4 && SafeArrayAccessData(array, &data) == S_OK) {
        std::copy(ids.begin(), ids.end(), static_cast<LONG*>(data));
        SafeArrayUnaccessData(array);
    }
    return array;
}

TEST_F(dorrin_open_map, a_feature_layer_answers_the_dorrin_roles_and_its_dataset_face_keeps_the_layer)
{
    ASSERT_EQ(add(u"Wells", stelmar::layer_kind::feature, "sample.gpkg/points"), S_OK);
    CComPtr<IUnknown> wells = layer(u"wells");
    ASSERT_TRUE(wells);
    EXPECT_TRUE(answers<stelmar::layer>(wells));
    EXPECT_TRUE(answers<stelmar::dorrin_feature_layer>(wells));
    EXPECT_TRUE(answers<stelmar::layer_definition>(wells));
    EXPECT_FALSE(answers<stelmar::feature_layer>(wells));
    EXPECT_FALSE(answers<stelmar::layer_display>(wells));
    EXPECT_FALSE(answers<stelmar::layer_selection>(wells));
    EXPECT_FALSE(answers<stelmar::table_selection>(wells));
    EXPECT_FALSE(answers<stelmar::feature_class>(wells));

    // The face answers for the feature class; everything else is the layer's.
    CComQIPtr<stelmar::dataset> face(wells);
    ASSERT_TRUE(face);
    EXPECT_EQ(type_of(face), 5);
    EXPECT_EQ(name_of(face), "points");
    CComPtr<IUnknown> identity;
    // COM identity: QueryInterface for IUnknown on the face must give the same pointer as on the
    // layer, so both are one object.
    ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity.p, CComQIPtr<IUnknown>(wells).p);
    CComQIPtr<stelmar::dorrin_feature_layer> feature_layer(face);
    ASSERT_TRUE(feature_layer);
    CComPtr<stelmar::feature_class> data;
    ASSERT_EQ(feature_layer->get_feature_class(&data), S_OK);
    EXPECT_EQ(name_of(data), "points");

    // No selection is a selection of no row; no definition gives no set.
    CComPtr<stelmar::selection_set> selection;
    ASSERT_EQ(feature_layer->get_selection_set(&selection), S_OK);
    EXPECT_EQ(count_of(selection), 0);
    CComQIPtr<stelmar::layer_definition> definition(wells);
    CComPtr<stelmar::selection_set> defined;
    // With no definition, the call gives S_FALSE and a null set rather than an empty one.
    EXPECT_EQ(definition->get_definition_selection_set(&defined), S_FALSE);
    EXPECT_EQ(defined.p, nullptr);

    SAFEARRAY* two = ids_of({2, 3});
    SAFEARRAY* one = ids_of({4});
    SAFEARRAY* texts = ids_of({}, VT_BSTR);
    EXPECT_EQ(map_->select_ids(CComBSTR(u"Wells"), two), S_OK);
    EXPECT_EQ(map_->define_layer(CComBSTR(u"Wells"), CComBSTR(u"count > 1"), one), S_OK);
    // A definition with an array of the wrong element type is refused. The check of the query
    // below shows it leaves the earlier definition in place.
    EXPECT_EQ(map_->define_layer(CComBSTR(u"Wells"), CComBSTR(u"count > 2"), texts), E_INVALIDARG);
    EXPECT_EQ(map_->define_layer(CComBSTR(u"Nowhere"), nullptr, nullptr), E_INVALIDARG);
    SafeArrayDestroy(two);
    SafeArrayDestroy(one);
    SafeArrayDestroy(texts);
    // ATL's CComPtr operator& asserts the pointer is null, so a held pointer is released before it
    // is reused as an out argument.
    selection.Release();
    ASSERT_EQ(feature_layer->get_selection_set(&selection), S_OK);
    // Two selected ids give a count of 2, and the single defined id gives 1.
    EXPECT_EQ(count_of(selection), 2);
    ASSERT_EQ(definition->get_definition_selection_set(&defined), S_OK);
    EXPECT_EQ(count_of(defined), 1);
    CComBSTR query;
    ASSERT_EQ(definition->get_definition_query(&query), S_OK);
    EXPECT_EQ(utf8(query), "count > 1") << "a refused definition changes nothing";
}

TEST_F(dorrin_open_map, raster_layers_reach_their_dataset_and_broken_layers_have_no_data)
{
    ASSERT_EQ(add(u"Terrain", stelmar::layer_kind::raster, "elevation.tif"), S_OK);
    ASSERT_EQ(add(u"Image", stelmar::layer_kind::image, "elevation.tif"), S_OK);
    ASSERT_EQ(add(u"Broken", stelmar::layer_kind::feature, "sample.gpkg/no_such_layer"), S_OK);

    CComQIPtr<stelmar::dorrin_raster_layer_data> terrain(layer(u"Terrain"));
    ASSERT_TRUE(terrain);
    EXPECT_FALSE(answers<stelmar::dorrin_raster_layer>(terrain));
    EXPECT_FALSE(answers<stelmar::raster_layer>(terrain));
    CComPtr<IUnknown> data;
    ASSERT_EQ(terrain->get_object(&data), S_OK);
    EXPECT_TRUE(answers<stelmar::raster_dataset>(data));
    EXPECT_EQ(type_of(terrain), 12) << "through the dataset face";

    CComQIPtr<stelmar::dorrin_raster_layer> image(layer(u"Image"));
    ASSERT_TRUE(image);
    EXPECT_FALSE(answers<stelmar::image_layer>(image));
    CComPtr<IUnknown> raster;
    ASSERT_EQ(image->get_raster(&raster), S_OK);
    CComPtr<IUnknown> dataset;
    // The image layer reaches its dataset in two steps: get_raster, then colormap_access on that
    // raster.
    ASSERT_EQ(CComQIPtr<stelmar::colormap_access>(raster)->get_raster_dataset(&dataset), S_OK);
    EXPECT_TRUE(answers<stelmar::raster_dataset>(dataset));

    CComPtr<IUnknown> broken = layer(u"Broken");
    VARIANT_BOOL valid = VARIANT_TRUE;
    ASSERT_EQ(CComQIPtr<stelmar::layer>(broken)->get_valid(&valid), S_OK);
    EXPECT_EQ(valid, VARIANT_FALSE);
    LONG type = -1;
    // A layer whose data is missing fails get_type with E_FAIL, leaves the out value untouched and
    // sets the error description checked next.
    EXPECT_EQ(CComQIPtr<stelmar::dataset>(broken)->get_type(&type), E_FAIL);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(error_text(), "the layer's data is missing");
}

TEST_F(dorrin_open_map, the_utilities_give_the_environment_and_no_selected_ids)
{
    CComPtr<IUnknown> environment;
    ASSERT_EQ(lookups_->get_environment(&environment), S_OK);
    CComPtr<stelmar::gp_array> settings;
    ASSERT_EQ(CComQIPtr<stelmar::gp_environment_holder>(environment)->get_settings(&settings), S_OK);
    LONG count = 0;
    EXPECT_EQ(settings->get_count(&count), S_OK);
    EXPECT_GT(count, 0);

    ASSERT_EQ(add(u"Wells", stelmar::layer_kind::feature, "sample.gpkg/points"), S_OK);
    CComPtr<stelmar::enum_ids> ids;
    // The utilities answer the base geoprocessing_utilities interface, but get_selected_ids is not
    // implemented and leaves its out pointer null.
    EXPECT_EQ(CComQIPtr<stelmar::geoprocessing_utilities>(lookups_)->get_selected_ids(layer(u"Wells"), &ids),
              E_NOTIMPL);
    EXPECT_EQ(ids.p, nullptr);
}

} // namespace

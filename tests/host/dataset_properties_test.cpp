// What datasets report about themselves: extents, spatial references, their
// property sets and metadata, and the geodatabase release.
#include "dataset_test_support.h"

#include "fixtures.h"

#include <cmath>

namespace {

using namespace host_test;

class dataset_properties : public dataset_test {
protected:
    // Returns a null extent, after a failed expectation, when the opened object does not answer
    // geodataset.
    CComPtr<stelmar::envelope> extent_of(const std::string& relative)
    {
        CComQIPtr<stelmar::geodataset> geodataset(open(path(relative)));
        CComPtr<stelmar::envelope> extent;
        EXPECT_TRUE(geodataset);
        if (geodataset) {
            EXPECT_EQ(geodataset->get_extent(&extent), S_OK) << error_text();
        }
        return extent;
    }

    // Returns -1 for a null reference, so a missing reference never matches a real code.
    static LONG code_of(stelmar::spatial_reference* reference)
    {
        LONG code = -1;
        if (reference) reference->get_factory_code(&code);
        return code;
    }
};

TEST_F(dataset_properties, extents_cover_the_data_in_its_reference)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    fixtures::make_geotiff(path("elevation.tif"));
    struct row {
        const char* relative;
        coords expected;
        LONG code;
    };
    // The network extent covers both of its members. The raster expressions give 64 columns and 48
    // rows of 30 units from the corner at 500000, 4100000, so xmax is 501920 and ymin is 4098560.
    const row rows[] = {
        {"catalog.gdb/wells", {-117.0, 34.0, -116.96, 34.04}, 4326},
        {"catalog.gdb/network", {500000.0, 3760000.0, 500450.0, 3760450.0}, 26911}, // both members
        {"elevation.tif", {500000.0, 4100000.0 - 48 * 30.0, 500000.0 + 64 * 30.0, 4100000.0}, 32611},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.relative);
        CComPtr<stelmar::envelope> extent = extent_of(r.relative);
        ASSERT_TRUE(extent);
        const coords c = coords_of(extent);
        EXPECT_NEAR(c.xmin, r.expected.xmin, 1e-9);
        EXPECT_NEAR(c.ymin, r.expected.ymin, 1e-9);
        EXPECT_NEAR(c.xmax, r.expected.xmax, 1e-9);
        EXPECT_NEAR(c.ymax, r.expected.ymax, 1e-9);
        CComPtr<stelmar::spatial_reference> reference;
        // The extent carries the reference of its dataset, checked by factory code.
        EXPECT_EQ(extent->get_spatial_reference(&reference), S_OK);
        EXPECT_EQ(code_of(reference), r.code);
    }
}

TEST_F(dataset_properties, a_feature_class_without_rows_has_an_empty_extent)
{
    fixtures::vector_options none;
    // With no rows, the points layer exists but holds no geometry.
    none.rows = 0;
    fixtures::make_geopackage(path("empty.gpkg"), none);
    CComPtr<stelmar::envelope> extent = extent_of("empty.gpkg/points");
    ASSERT_TRUE(extent);
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(extent->get_is_empty(&empty), S_OK);
    EXPECT_EQ(empty, VARIANT_TRUE);
    // An empty extent reports NaN for its corners, not zeros.
    EXPECT_TRUE(std::isnan(coords_of(extent).xmin));
}

TEST_F(dataset_properties, data_without_a_spatial_reference_reports_none)
{
    fixtures::vector_options unreferenced;
    // An epsg of 0 makes data with no reference. The dataset returns S_FALSE with a null
    // reference, and so does its extent.
    unreferenced.epsg = 0;
    fixtures::make_geopackage(path("plain.gpkg"), unreferenced);
    CComQIPtr<stelmar::geodataset> points(open(path("plain.gpkg/points")));
    ASSERT_TRUE(points);
    CComPtr<stelmar::spatial_reference> reference;
    EXPECT_EQ(points->get_spatial_reference(&reference), S_FALSE);
    EXPECT_EQ(reference.p, nullptr);
    CComPtr<stelmar::envelope> extent;
    ASSERT_EQ(points->get_extent(&extent), S_OK);
    EXPECT_EQ(extent->get_spatial_reference(&reference), S_FALSE);
}

TEST_F(dataset_properties, property_sets_are_answered_for_every_dataset)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    struct row {
        const char* relative;
        long count;
    };
    // Only the geodatabase root has a property, DATABASE. The other datasets have none, yet they
    // still return typed arrays and a count of 0.
    for (const row& r : {row{"catalog.gdb", 1}, row{"catalog.gdb/network", 0}, row{"catalog.gdb/wells", 0},
                         row{"catalog.gdb/owners", 0}}) {
        SCOPED_TRACE(r.relative);
        CComQIPtr<stelmar::dataset> dataset(open(path(r.relative)));
        CComPtr<stelmar::property_set> properties;
        ASSERT_EQ(dataset->get_property_set(&properties), S_OK);
        CComVariant names, values;
        ASSERT_EQ(properties->get_all_properties(&names, &values), S_OK);
        EXPECT_EQ(names.vt, VT_ARRAY | VT_BSTR);
        EXPECT_EQ(values.vt, VT_ARRAY | VT_VARIANT);
        LONG count = -1;
        properties->get_count(&count);
        EXPECT_EQ(count, r.count);
    }
    CComQIPtr<stelmar::dataset> gdb(open(path("catalog.gdb")));
    CComPtr<stelmar::property_set> properties;
    gdb->get_property_set(&properties);
    CComVariant database;
    EXPECT_EQ(properties->get_property(CComBSTR(u"DATABASE"), &database), S_OK);
    ASSERT_EQ(database.vt, VT_BSTR);
    // DATABASE holds the store's own path.
    EXPECT_EQ(utf8(database.bstrVal), path("catalog.gdb"));
}

TEST_F(dataset_properties, metadata_is_answered_where_the_store_keeps_it)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    fixtures::make_geotiff(path("elevation.tif"));
    // A geodatabase feature class does not answer the metadata interface, while the GeoTIFF does
    // and reports AREA_OR_POINT.
    EXPECT_FALSE(answers<stelmar::metadata>(open(path("catalog.gdb/wells"))));

    CComQIPtr<stelmar::metadata> raster(open(path("elevation.tif")));
    ASSERT_TRUE(raster);
    CComPtr<stelmar::property_set> items;
    ASSERT_EQ(raster->get_metadata(&items), S_OK);
    CComVariant value;
    EXPECT_EQ(items->get_property(CComBSTR(u"AREA_OR_POINT"), &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(utf8(value.bstrVal), "Area");
}

TEST_F(dataset_properties, a_geodatabase_reports_its_release)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    CComQIPtr<stelmar::gdb_release> release(open(path("catalog.gdb")));
    ASSERT_TRUE(release);
    // The starting values differ from the expected ones, so a call that wrote nothing would fail
    // the checks.
    LONG major = 0, minor = -1;
    EXPECT_EQ(release->get_major_version(&major), S_OK);
    EXPECT_EQ(release->get_minor_version(&minor), S_OK);
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 0);
}

TEST_F(dataset_properties, the_property_set_class_keeps_names_in_order)
{
    CComPtr<stelmar::property_set> set;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::property_set, nullptr, 0x17, winc::iid_of<stelmar::property_set>(),
                               reinterpret_cast<void**>(&set)),
              S_OK);
    EXPECT_EQ(set->set_property(CComBSTR(u"IS_GEOPACKAGE_1.2"), CComVariant(true)), S_OK);
    EXPECT_EQ(set->set_property(CComBSTR(u"writeCurves"), CComVariant(short(-1))), S_OK);
    // Names compare without regard to case. This replaces the value of the first entry but keeps
    // its original spelling and position, so two names remain.
    EXPECT_EQ(set->set_property(CComBSTR(u"is_geopackage_1.2"), CComVariant(false)), S_OK); // replaces
    // An empty or null name is refused.
    EXPECT_EQ(set->set_property(CComBSTR(u""), CComVariant(1)), E_INVALIDARG);
    EXPECT_EQ(set->set_property(nullptr, CComVariant(1)), E_INVALIDARG);

    CComVariant names, values;
    ASSERT_EQ(set->get_all_properties(&names, &values), S_OK);
    CComSafeArray<BSTR> name_array;
    // Attach takes ownership of the array. Setting vt to VT_EMPTY stops the CComVariant from
    // destroying it a second time; the same is done for values.
    name_array.Attach(names.parray);
    names.vt = VT_EMPTY;
    ASSERT_EQ(name_array.GetCount(), 2u);
    EXPECT_EQ(utf8(name_array[0]), "IS_GEOPACKAGE_1.2");
    EXPECT_EQ(utf8(name_array[1]), "writeCurves");
    CComSafeArray<VARIANT> value_array;
    value_array.Attach(values.parray);
    values.vt = VT_EMPTY;
    EXPECT_EQ(value_array[0].vt, VT_BOOL);
    EXPECT_EQ(value_array[0].boolVal, VARIANT_FALSE);
    EXPECT_EQ(value_array[1].vt, VT_I2);

    // Starts as 5, so the check shows that the call empties its output for an absent name.
    CComVariant missing(5);
    EXPECT_EQ(set->get_property(CComBSTR(u"absent"), &missing), S_FALSE);
    EXPECT_EQ(missing.vt, VT_EMPTY);
    // Removal also ignores case: WRITECURVES removes writeCurves and leaves one entry.
    EXPECT_EQ(set->remove_property(CComBSTR(u"WRITECURVES")), S_OK);
    LONG count = 0;
    set->get_count(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(dataset_properties, the_envelope_class_orders_corners_and_keeps_its_state)
{
    CComPtr<stelmar::envelope> envelope;
    ASSERT_EQ(CoCreateInstance(stelmar::clsid::envelope, nullptr, 0x17, winc::iid_of<stelmar::envelope>(),
                               reinterpret_cast<void**>(&envelope)),
              S_OK);
    // A new envelope is empty, and its width is 0 rather than NaN.
    VARIANT_BOOL empty = VARIANT_FALSE;
    envelope->get_is_empty(&empty);
    EXPECT_EQ(empty, VARIANT_TRUE);
    double width = -1;
    envelope->get_width(&width);
    EXPECT_EQ(width, 0.0);

    // The corners are given swapped and stored ordered: put_coords(3, 4, 1, 2) gives xmin 1, ymin
    // 2, xmax 3, ymax 4, so the width is 2.
    EXPECT_EQ(envelope->put_coords(3, 4, 1, 2), S_OK);
    const coords c = coords_of(envelope);
    EXPECT_EQ((std::vector<double>{c.xmin, c.ymin, c.xmax, c.ymax}), (std::vector<double>{1, 2, 3, 4}));
    envelope->get_width(&width);
    EXPECT_EQ(width, 2.0);

    // A NaN coordinate is refused, and the envelope keeps its previous corners; xmax is still 3.
    EXPECT_EQ(envelope->put_coords(NAN, 0, 1, 1), E_INVALIDARG);
    EXPECT_EQ(coords_of(envelope).xmax, 3.0);
    double* none = nullptr;
    double y = 0;
    // A null output pointer among the four is refused with E_POINTER.
    EXPECT_EQ(envelope->query_coords(none, &y, &y, &y), E_POINTER);

    // After set_empty, the corners read as NaN, and the envelope has no spatial reference.
    EXPECT_EQ(envelope->set_empty(), S_OK);
    double xmin = 0;
    envelope->get_xmin(&xmin);
    EXPECT_TRUE(std::isnan(xmin));
    CComPtr<stelmar::spatial_reference> reference;
    EXPECT_EQ(envelope->get_spatial_reference(&reference), S_FALSE);
}

} // namespace

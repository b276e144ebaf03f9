// The fields collection of tables and feature classes: the host's order
// (object id, geometry, attributes), its type codes, and geometry definitions.
#include "dataset_test_support.h"

#include "fixtures.h"

namespace {

using namespace host_test;
using fields = std::vector<field_entry>;

// Uses dataset_test unchanged; each test builds its own fixture stores in the scratch folder.
class fields_collection : public dataset_test {};

TEST_F(fields_collection, object_id_and_geometry_lead_the_attributes)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    fixtures::make_geopackage(path("places.gpkg"));
    const fields attributes{{"name", 4}, {"value", 3}, {"count", 1}, {"day", 5}};
    // Puts the given leading fields in front of the shared attribute list.
    const auto with = [&](fields head) {
        head.insert(head.end(), attributes.begin(), attributes.end());
        return head;
    };
    // File geodatabase and GeoPackage name the id and geometry fields differently. Tables without
    // geometry have only the id ahead of the attributes.
    EXPECT_EQ(fields_of(open(path("catalog.gdb/network/roads"))), with({{"OBJECTID", 6}, {"Shape", 7}}));
    EXPECT_EQ(fields_of(open(path("catalog.gdb/owners"))), with({{"OBJECTID", 6}}));
    EXPECT_EQ(fields_of(open(path("places.gpkg/points"))), with({{"fid", 6}, {"geom", 7}}));
    EXPECT_EQ(fields_of(open(path("places.gpkg/plain"))), with({{"fid", 6}}));
}

// 64-bit integers report Double: R reads host integers as 32 bits. GUID,
// GlobalID and XML come from the geodatabase's own catalog.
TEST_F(fields_collection, every_field_kind_has_its_type_code)
{
    fixtures::make_field_type_store(path("typed.gdb"));
    fixtures::make_field_type_store(path("typed.gpkg"));
    const fields common{{"i16", 0}, {"i32", 1}, {"i64", 3}, {"f32", 2},
                        {"f64", 3}, {"text", 4}, {"when", 5}, {"blob", 8}};
    fields gdb{{"OBJECTID", 6}};
    gdb.insert(gdb.end(), common.begin(), common.end());
    // Only the geodatabase adds these three kinds after the common fields; the GeoPackage has the
    // common ones alone.
    gdb.insert(gdb.end(), {{"guid", 10}, {"global_id", 11}, {"xml", 12}});
    fields gpkg{{"fid", 6}};
    gpkg.insert(gpkg.end(), common.begin(), common.end());
    EXPECT_EQ(fields_of(open(path("typed.gdb/typed"))), gdb);
    EXPECT_EQ(fields_of(open(path("typed.gpkg/typed"))), gpkg);
}

TEST_F(fields_collection, fields_are_found_by_name_and_index)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    CComQIPtr<stelmar::table> table(open(path("catalog.gdb/wells")));
    CComPtr<stelmar::fields> fields;
    ASSERT_EQ(table->get_fields(&fields), S_OK);

    struct lookup {
        const char16_t* name;
        LONG index;
    };
    // Lookup ignores case. A missing or empty name gives -1 and still returns S_OK.
    for (const lookup& l : {lookup{u"OBJECTID", 0}, lookup{u"shape", 1}, lookup{u"COUNT", 4},
                            lookup{u"missing", -1}, lookup{u"", -1}}) {
        LONG index = 99;
        EXPECT_EQ(fields->find_field(CComBSTR(l.name), &index), S_OK);
        EXPECT_EQ(index, l.index);
    }

    CComPtr<stelmar::field> field;
    // The table has 6 fields, so valid indexes run from 0 to 5 and 6 is the first one out of
    // range. Each refusal leaves the out pointer null and sets an error text that names the count.
    for (LONG bad : {-1, 6, 1000}) {
        EXPECT_EQ(fields->get_field(bad, &field), E_INVALIDARG);
        EXPECT_EQ(field.p, nullptr);
        EXPECT_EQ(error_text(), "field index " + std::to_string(bad) + " is not one of the 6 fields");
    }

    ASSERT_EQ(fields->get_field(0, &field), S_OK);
    VARIANT_BOOL nullable = VARIANT_TRUE;
    EXPECT_EQ(field->get_nullable(&nullable), S_OK);
    EXPECT_EQ(nullable, VARIANT_FALSE);
    CComPtr<stelmar::geometry_def> none;
    // A field without geometry gives S_FALSE and a null definition.
    EXPECT_EQ(field->get_geometry_def(&none), S_FALSE);
    EXPECT_EQ(none.p, nullptr);

    // Released so the CComPtr can be passed as an out argument again.
    field.Release();
    ASSERT_EQ(fields->get_field(2, &field), S_OK);
    LONG length = -1;
    EXPECT_EQ(field->get_length(&length), S_OK);
    EXPECT_EQ(length, 32); // "name" was made 32 wide
}

TEST_F(fields_collection, geometry_definitions_carry_type_z_m_and_reference)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    struct shape {
        const char* relative;
        LONG type;
        bool has_z, has_m;
        LONG code;
    };
    const shape cases[] = {
        {"catalog.gdb/network/roads", 3, true, false, 26911},
        {"catalog.gdb/network/parcels", 4, true, true, 26911},
        {"catalog.gdb/wells", 1, false, true, 4326},
        {"catalog.gdb/zones", 4, false, false, 4326},
    };
    for (const shape& s : cases) {
        SCOPED_TRACE(s.relative);
        CComQIPtr<stelmar::feature_class> feature_class(open(path(s.relative)));
        ASSERT_TRUE(feature_class);
        LONG type = -1;
        EXPECT_EQ(feature_class->get_shape_type(&type), S_OK);
        EXPECT_EQ(type, s.type);
        CComBSTR shape_name;
        EXPECT_EQ(feature_class->get_shape_field_name(&shape_name), S_OK);
        EXPECT_EQ(utf8(shape_name), "Shape");

        CComQIPtr<stelmar::table> table(feature_class);
        CComPtr<stelmar::fields> fields;
        ASSERT_EQ(table->get_fields(&fields), S_OK);
        LONG index = -1;
        // The shape field is found by the name the class reports, so the check holds whatever
        // index it has.
        fields->find_field(shape_name, &index);
        CComPtr<stelmar::field> field;
        ASSERT_EQ(fields->get_field(index, &field), S_OK);
        CComPtr<stelmar::geometry_def> definition;
        ASSERT_EQ(field->get_geometry_def(&definition), S_OK);
        LONG geometry_type = -1;
        // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a getter that writes nothing fails the
        // comparisons below.
        VARIANT_BOOL has_z = 7, has_m = 7;
        EXPECT_EQ(definition->get_geometry_type(&geometry_type), S_OK);
        EXPECT_EQ(definition->get_has_z(&has_z), S_OK);
        EXPECT_EQ(definition->get_has_m(&has_m), S_OK);
        EXPECT_EQ(geometry_type, s.type);
        EXPECT_EQ(has_z, s.has_z ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(has_m, s.has_m ? VARIANT_TRUE : VARIANT_FALSE);
        CComPtr<stelmar::spatial_reference> reference;
        ASSERT_EQ(definition->get_spatial_reference(&reference), S_OK);
        LONG code = 0;
        EXPECT_EQ(reference->get_factory_code(&code), S_OK);
        EXPECT_EQ(code, s.code);
    }
}

TEST_F(fields_collection, a_feature_class_knows_its_feature_dataset)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    // The path leaves out the "network" feature dataset, and the class is still found, although
    // its name of "network" is checked below.
    CComQIPtr<stelmar::feature_class> roads(open(path("catalog.gdb/roads")));
    CComPtr<stelmar::feature_dataset> owner;
    ASSERT_EQ(roads->get_feature_dataset(&owner), S_OK);
    EXPECT_EQ(name_of(owner), "network");

    CComQIPtr<stelmar::feature_class> wells(open(path("catalog.gdb/wells")));
    owner.Release();
    // A class outside any feature dataset gives S_FALSE and a null owner.
    EXPECT_EQ(wells->get_feature_dataset(&owner), S_FALSE);
    EXPECT_EQ(owner.p, nullptr);
}

} // namespace

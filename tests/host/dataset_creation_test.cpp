// Making tables, feature classes and feature datasets: what the new dataset
// reports, what any other GDAL reader finds, and what creation refuses.
#include "writing_test_support.h"

#include <cstdlib>

namespace writing_test {
namespace {

using host_test::child;
using host_test::field_entry;
using namespace stelmar::field_type;

const std::vector<field_def> attributes = {
    {"count", integer}, {"value", double_}, {"label", string, 12}, {"note", string}, {"day", date},
    {"small", small_integer}, {"ratio", single}, {"bytes", blob},
};

// The same fields as attributes, in the same order, as fields_of reports them back: name and type
// only, so the requested string length of "label" plays no part in the comparison.
const std::vector<field_entry> attribute_entries = {
    {"count", integer}, {"value", double_}, {"label", string}, {"note", string}, {"day", date},
    {"small", small_integer}, {"ratio", single}, {"bytes", blob},
};

// Takes head by value, appends every entry of tail and returns the copy; for example,
// with({{"OBJECTID", oid}}, attribute_entries) gives nine entries, OBJECTID first.
std::vector<field_entry> with(std::vector<field_entry> head, const std::vector<field_entry>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Each instance gets a file name from the list at the end of this file, and its extension picks
// the kind of store make_store creates.
class dataset_creation : public writing_test, public ::testing::WithParamInterface<const char*> {};

TEST_P(dataset_creation, tables_and_feature_classes_have_the_fields_asked_for)
{
    const std::string file = GetParam();
    auto workspace = make_store(file);
    // The new table reports OBJECTID first and then the eight requested fields in the order given,
    // with types only; the length given for "label" is checked later through the plain reader.
    auto table = create_table(workspace, "owners", attributes);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(host_test::type_of(table), stelmar::dataset_type::table);
    EXPECT_EQ(host_test::fields_of(table), with({{"OBJECTID", oid}}, attribute_entries));

    // Each row pairs the shape asked for (geometry type, two flags, EPSG code) with the OGR
    // geometry type the file must hold. As the stored types show, the first flag adds Z and the
    // second adds M: point with true, true gives wkbPointZM. Polylines and polygons are stored as
    // multi types.
    const struct {
        const char* name;
        shape_def shape;
        OGRwkbGeometryType stored;
    } classes[] = {
        {"wells", {stelmar::geometry_type::point, true, true, 4326}, wkbPointZM},
        {"sites", {stelmar::geometry_type::multipoint, false, true, 4326}, wkbMultiPointM},
        {"roads", {stelmar::geometry_type::polyline, true, false, 26911}, wkbMultiLineString25D},
        {"zones", {stelmar::geometry_type::polygon, false, false, 0}, wkbMultiPolygon},
    };
    for (const auto& c : classes) {
        // Names the class in any failure raised inside this loop, since all four classes share the
        // same assertions.
        SCOPED_TRACE(c.name);
        auto made = create_feature_class(workspace, c.name, c.shape, {{"count", integer}});
        ASSERT_NE(made, nullptr);
        LONG type = 0;
        made->get_shape_type(&type);
        EXPECT_EQ(type, c.shape.type);
        // Every feature class reports OBJECTID and Shape ahead of the single field requested.
        EXPECT_EQ(host_test::fields_of(made), (std::vector<field_entry>{{"OBJECTID", oid}, {"Shape", geometry},
                                                                        {"count", integer}}));
        // A feature class must also answer the table interface, so code written for tables can use
        // it.
        EXPECT_TRUE(host_test::answers<stelmar::table>(made));
    }
    // The expected order lists the feature classes by name first, then the table, each with the
    // type number children_of returns.
    EXPECT_EQ(host_test::children_of(workspace),
              (std::vector<child>{{"roads", 5}, {"sites", 5}, {"wells", 5}, {"zones", 5}, {"owners", 10}}));
    // Both host references are dropped before open_plain so that the host no longer holds the
    // store open while a separate GDAL reader opens the same file.
    workspace.Release();
    table.Release();

    // Any reader of the format sees the same.
    gdal_ptr plain = open_plain(path(file));
    ASSERT_NE(plain, nullptr);
    for (const auto& c : classes) {
        OGRLayer* layer = plain->GetLayerByName(c.name);
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_EQ(layer->GetGeomType(), c.stored) << c.name;
        EXPECT_STREQ(layer->GetFIDColumn(), "OBJECTID");
        EXPECT_STREQ(layer->GetGeometryColumn(), "Shape");
        // The layer may have no spatial reference or no authority code; a missing code reads as 0
        // in the comparison below.
        const OGRSpatialReference* srs = layer->GetSpatialRef();
        const char* code = srs ? srs->GetAuthorityCode(nullptr) : nullptr;
        // Only classes that asked for a code are checked, so "zones", made with 0, may come back
        // with any reference or none.
        if (c.shape.epsg != 0) {
            EXPECT_EQ(code ? std::stoi(code) : 0, c.shape.epsg) << c.name;
        }
    }
    OGRLayer* owners = plain->GetLayerByName("owners");
    ASSERT_NE(owners, nullptr);
    OGRFeatureDefn* definition = owners->GetLayerDefn();
    // OBJECTID is the FID column rather than an attribute field, so the eight fields here map in
    // order onto attributes: index 2 is "label", 3 is "note" and 4 is "day".
    ASSERT_EQ(definition->GetFieldCount(), 8);
    EXPECT_EQ(definition->GetFieldDefn(2)->GetWidth(), 12);
    // "note" was created with no length, so the width read back is the default the host applies.
    EXPECT_EQ(definition->GetFieldDefn(3)->GetWidth(), 255) << "the host's default length";
    // A date field is written as a date-time column, so OGR reads it as OFTDateTime rather than
    // OFTDate.
    EXPECT_EQ(definition->GetFieldDefn(4)->GetType(), OFTDateTime);
}

TEST_P(dataset_creation, fields_that_take_no_null_default_to_zero_or_empty)
{
    auto workspace = make_store(GetParam());
    // The fourth member of each field_def marks the field as taking no null; "loose" omits it and
    // keeps the default.
    auto table = create_table(workspace, "strict",
                              {{"n", integer, 0, false}, {"x", double_, 0, false}, {"s", string, 0, false},
                               {"loose", integer}});
    ASSERT_NE(table, nullptr);
    CComPtr<stelmar::fields> fields;
    table->get_fields(&fields);
    // Index 0 is OBJECTID and is skipped. Of fields 1 to 4, only the fourth, "loose", may stay
    // nullable.
    for (LONG i = 1; i <= 4; ++i) {
        CComPtr<stelmar::field> field;
        fields->get_field(i, &field);
        VARIANT_BOOL nullable = VARIANT_TRUE;
        field->get_nullable(&nullable);
        EXPECT_EQ(nullable, i == 4 ? VARIANT_TRUE : VARIANT_FALSE) << i;
    }
    workspace.Release();
    table.Release();
    // Both references were released above, so GDAL opens the file afresh and reads the defaults as
    // stored.
    gdal_ptr plain = open_plain(path(GetParam()));
    OGRFeatureDefn* definition = plain->GetLayerByName("strict")->GetLayerDefn();
    // (OpenFileGDB reads an empty text default back as none; the rows
    // still get "", see the insert tests.)
    for (int i = 0; i < 3; ++i) {
        // Plain OGR indices 0 to 2 are n, x and s, because OBJECTID is not an attribute field
        // there.
        EXPECT_FALSE(definition->GetFieldDefn(i)->IsNullable());
        if (i < 2) {
            EXPECT_NE(definition->GetFieldDefn(i)->GetDefault(), nullptr) << i;
        }
    }
}

TEST_P(dataset_creation, creation_refuses_what_the_store_cannot_hold)
{
    auto workspace = make_store(GetParam());
    CComQIPtr<stelmar::feature_workspace> features(workspace);
    // "taken" is made first so the first refusal case below has a name to collide with.
    create_table(workspace, "taken", {});
    // The rows class id serves as the ordinary uid for every table case. The case that passes the
    // features class id checks that a table refuses it.
    const auto rows = class_id(stelmar::clsid::rows_class);
    // A schema holding a point geometry field, reused for the geometry-in-a-table case and for
    // each feature class case.
    const auto points = make_schema({}, shape_def{stelmar::geometry_type::point});
    // One refusal: a label for the failure message, the HRESULT expected, and a call that puts
    // whatever it created into its argument.
    struct refusal {
        const char* what;
        HRESULT hr;
        std::function<HRESULT(CComPtr<IUnknown>&)> call;
    };
    // Builds a deferred call. Name, fields and ids are copied into the inner lambda, so every case
    // is built up front and run later inside the loop, and the created table, if any, comes back
    // through out.
    const auto table = [&](const std::string& name, CComPtr<stelmar::fields> fields, CComPtr<stelmar::uid> uid,
                           CComPtr<stelmar::uid> extension = nullptr) {
        return [=](CComPtr<IUnknown>& out) {
            CComPtr<stelmar::table> made;
            const HRESULT hr = features->create_table(bstr(name), fields, uid, extension, nullptr, &made);
            out = made;
            return hr;
        };
    };
    // The same for feature classes. The name is always "fc", so only the feature type, the shape
    // field name and the schema vary between cases.
    const auto feature_class = [&](CComPtr<stelmar::fields> fields, LONG feature_type, const char* shape) {
        return [=](CComPtr<IUnknown>& out) {
            CComPtr<stelmar::feature_class> made;
            const HRESULT hr = features->create_feature_class(bstr("fc"), fields, nullptr, nullptr, feature_type,
                                                              bstr(shape), nullptr, &made);
            out = made;
            return hr;
        };
    };
    // Built by hand with a single integer field, so this field list holds no object id field for
    // the "no object id" case.
    auto no_oid = create<stelmar::fields_edit>(stelmar::clsid::editable_fields);
    no_oid->add_field(make_field({"a", integer}));
    // "TAKEN" refuses a name that differs from "taken" only in case, and "a" with "A" is a
    // duplicate, so names are compared without regard to case.
    const std::vector<refusal> cases = {
        {"an existing name", HRESULT_FROM_WIN32(183), table("TAKEN", make_schema({}), rows)},
        {"an empty name", E_INVALIDARG, table("", make_schema({}), rows)},
        {"the class id of features for a table", E_INVALIDARG,
         table("t1", make_schema({}), class_id(stelmar::clsid::features_class))},
        {"a class extension", E_INVALIDARG, table("t2", make_schema({}), rows, rows)},
        {"a duplicate field name", E_INVALIDARG, table("t3", make_schema({{"a", integer}, {"A", double_}}), rows)},
        {"no object id", E_INVALIDARG, table("t4", CComQIPtr<stelmar::fields>(no_oid), rows)},
        {"a geometry in a table", E_INVALIDARG, table("t5", points, rows)},
        {"a raster field", E_INVALIDARG, table("t6", make_schema({{"r", raster}}), rows)},
        {"feature type 2", E_INVALIDARG, feature_class(points, 2, "Shape")},
        {"another shape field name", E_INVALIDARG, feature_class(points, 1, "Geometry")},
        {"geometry type 9", E_INVALIDARG,
         feature_class(make_schema({}, shape_def{stelmar::geometry_type::multipatch}), 1, "Shape")},
        {"no geometry field", E_INVALIDARG, feature_class(make_schema({}), 1, "Shape")},
    };
    for (const refusal& c : cases) {
        CComPtr<IUnknown> made;
        EXPECT_EQ(c.call(made), c.hr) << c.what;
        EXPECT_EQ(made.p, nullptr) << c.what;
        EXPECT_NE(error_text(), "<none>") << c.what;
    }
    // Only "taken" remains, so none of the refused calls left a dataset behind.
    EXPECT_EQ(host_test::children_of(workspace), (std::vector<child>{{"taken", 10}}));
}

// Runs every dataset_creation test on a file geodatabase, a GeoPackage and an SQLite file. Each
// instance is named by the text after the first dot, so "new.gdb" becomes "gdb".
INSTANTIATE_TEST_SUITE_P(stores, dataset_creation, ::testing::Values("new.gdb", "new.gpkg", "new.sqlite"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(name.find('.') + 1);
                         });

TEST_F(writing_test, file_geodatabase_names_follow_its_rules)
{
    auto workspace = make_store("rules.gdb");
    CComQIPtr<stelmar::feature_workspace> features(workspace);
    // Each name breaks one rule of file geodatabase names: a leading digit, a space, a reserved
    // word, the GDB_ prefix, or a slash.
    for (const char* name : {"1st", "with space", "select", "GDB_mine", "x/y"}) {
        CComPtr<stelmar::table> made;
        EXPECT_EQ(features->create_table(bstr(name), make_schema({}), nullptr, nullptr, nullptr, &made), E_INVALIDARG)
            << name;
    }
    // A field name the checker would change is refused too.
    CComPtr<stelmar::table> made;
    EXPECT_EQ(features->create_table(bstr("t"), make_schema({{"bad name", integer}}), nullptr, nullptr, nullptr,
                                     &made),
              E_INVALIDARG);
    // The error text carries the form the checker would have produced, "bad_name", so the caller
    // sees what to use instead.
    EXPECT_NE(error_text().find("bad_name"), std::string::npos) << error_text();
    // GeoPackages take such names as they are.
    auto package = make_store("rules.gpkg");
    // The same names that the geodatabase refuses succeed in a GeoPackage, including a field named
    // "select".
    EXPECT_NE(create_table(package, "with space", {{"bad name", integer}, {"select", integer}}), nullptr);
}

TEST_F(writing_test, an_empty_feature_dataset_is_found_later_and_by_other_readers)
{
    auto workspace = make_store("fds.gdb");
    CComQIPtr<stelmar::feature_workspace> features(workspace);
    CComPtr<stelmar::feature_dataset> missing;
    // Before creation, opening the dataset fails with the not-found code and leaves the output
    // null.
    EXPECT_EQ(features->open_feature_dataset(bstr("network"), &missing), HRESULT_FROM_WIN32(1168));
    EXPECT_EQ(missing.p, nullptr);

    CComPtr<stelmar::feature_dataset> made;
    ASSERT_EQ(features->create_feature_dataset(bstr("network"), reference(26911), &made), S_OK) << error_text();
    EXPECT_EQ(host_test::name_of(made), "network");
    CComPtr<stelmar::feature_dataset> again;
    // A name that differs only in case is refused with the same code that an existing table name
    // gets.
    EXPECT_EQ(features->create_feature_dataset(bstr("NETWORK"), reference(26911), &again), HRESULT_FROM_WIN32(183));

    // Empty, it keeps its spatial reference, and a new object of the same
    // store finds it.
    CComPtr<stelmar::feature_dataset> opened;
    // Opened under a third spelling, which shows that lookup ignores case.
    ASSERT_EQ(features->open_feature_dataset(bstr("Network"), &opened), S_OK) << error_text();
    CComQIPtr<stelmar::geodataset> geo(opened);
    CComPtr<stelmar::spatial_reference> srs;
    ASSERT_EQ(geo->get_spatial_reference(&srs), S_OK);
    LONG code = 0;
    srs->get_factory_code(&code);
    EXPECT_EQ(code, 26911);
    // open(...) makes fresh host objects for the path, so the dataset is found by an object that
    // did not create it.
    EXPECT_EQ(host_test::children_of(open(path("fds.gdb"))), (std::vector<child>{{"network", 4}}));
    EXPECT_EQ(host_test::type_of(open(path("fds.gdb/network"))), stelmar::dataset_type::feature_dataset);

    // Plain GDAL opens the geodatabase and sees the feature dataset, with no
    // trace of how it was made.
    {
        gdal_ptr plain = open_plain(path("fds.gdb"));
        ASSERT_NE(plain, nullptr);
        // An empty feature dataset holds no layers; GDAL shows it only as a group under the root
        // group.
        EXPECT_EQ(plain->GetLayerCount(), 0);
        const auto groups = plain->GetRootGroup()->GetGroupNames();
        EXPECT_EQ(groups, std::vector<std::string>{"network"});
        int items = 0;
        // Counts the GDB_Items rows whose Path starts with "\network\", that is, items placed
        // inside the dataset; the bool from starts_with adds 0 or 1.
        for (const auto& row : features_of(*plain, "GDB_Items")) items += std::string(row->GetFieldAsString("Path")).starts_with("\\network\\");
        EXPECT_EQ(items, 0);
    }

    // Its first feature classes take its reference when they name none.
    auto roads = create_feature_class(opened, "roads", {stelmar::geometry_type::polyline, true});
    auto wells = create_feature_class(opened, "wells", {stelmar::geometry_type::point, false, false, 26911});
    ASSERT_NE(roads, nullptr);
    ASSERT_NE(wells, nullptr);
    // outside is created on the workspace, not in the feature dataset, so it sits at the top
    // level.
    auto top = create_feature_class(workspace, "outside", {stelmar::geometry_type::point});
    CComPtr<stelmar::feature_dataset> owner;
    EXPECT_EQ(roads->get_feature_dataset(&owner), S_OK);
    EXPECT_EQ(host_test::name_of(owner), "network");
    // roads and wells do not appear here: members are listed under their feature dataset, not
    // under the workspace.
    EXPECT_EQ(host_test::children_of(workspace), (std::vector<child>{{"network", 4}, {"outside", 5}}));
    EXPECT_EQ(host_test::type_of(open(path("fds.gdb/network/roads"))), stelmar::dataset_type::feature_class);
    // Every host reference to the store is released, so no host object keeps it open when GDAL
    // opens it below.
    workspace.Release();
    features.Release();
    made.Release();
    opened.Release();
    geo.Release();
    roads.Release();
    wells.Release();
    top.Release();
    owner.Release();

    gdal_ptr plain = open_plain(path("fds.gdb"));
    ASSERT_NE(plain, nullptr);
    auto group = plain->GetRootGroup()->OpenGroup("network");
    ASSERT_NE(group, nullptr);
    auto members = group->GetVectorLayerNames();
    // Sorted so that the check does not depend on the order GDAL returns the layer names.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"roads", "wells"}));
    EXPECT_NE(plain->GetLayerByName("outside"), nullptr);
    const OGRSpatialReference* srs_roads = plain->GetLayerByName("roads")->GetSpatialRef();
    ASSERT_NE(srs_roads, nullptr);
    // The reference of roads was inherited from the dataset, and it is stored in the file with
    // authority code 26911.
    EXPECT_STREQ(srs_roads->GetAuthorityCode(nullptr), "26911");
}

TEST_F(writing_test, geopackages_have_no_feature_datasets)
{
    auto workspace = make_store("flat.gpkg");
    CComQIPtr<stelmar::feature_workspace> features(workspace);
    CComPtr<stelmar::feature_dataset> made;
    // A GeoPackage store refuses to create a feature dataset as not implemented, and opening one
    // returns the not-found code.
    EXPECT_EQ(features->create_feature_dataset(bstr("network"), nullptr, &made), E_NOTIMPL);
    EXPECT_EQ(features->open_feature_dataset(bstr("network"), &made), HRESULT_FROM_WIN32(1168));
    // The plain folder holding the stores does not answer the feature workspace interface at all.
    EXPECT_FALSE(host_test::answers<stelmar::feature_workspace>(open(folder_)));
}

TEST_F(writing_test, the_workspace_settings_of_a_writer)
{
    auto gdb = make_store("settings.gdb");
    auto gpkg = make_store("settings.gpkg");
    // The same checks run on both stores through IUnknown, so one loop covers the geodatabase and
    // the GeoPackage.
    for (IUnknown* workspace : {static_cast<IUnknown*>(gdb.p), static_cast<IUnknown*>(gpkg.p)}) {
        CComQIPtr<stelmar::workspace_setting> setting(workspace);
        ASSERT_TRUE(setting);
        LONG rows = 0;
        EXPECT_EQ(setting->get_rows_per_commit(&rows), S_OK);
        // The default is 1000 rows per commit. Large values such as 100000 are accepted, and 0 is
        // refused with the stored value unchanged.
        EXPECT_EQ(rows, 1000);
        EXPECT_EQ(setting->put_rows_per_commit(100000), S_OK);
        EXPECT_EQ(setting->put_rows_per_commit(0), E_INVALIDARG);
        // One value per store: another object of it sees the new one.
        CComBSTR store_path;
        // Reopens the store by its own path name. The second object reads 100000, so the setting
        // is kept per store and not per object.
        CComQIPtr<stelmar::workspace>(workspace)->get_path_name(&store_path);
        CComQIPtr<stelmar::workspace_setting> other(open(utf8(store_path)));
        other->get_rows_per_commit(&rows);
        EXPECT_EQ(rows, 100000);
        CComQIPtr<stelmar::workspace_edit> edit(workspace);
        // With nothing pending, both finish_writing and abandon_writing succeed.
        EXPECT_EQ(edit->finish_writing(), S_OK);
        EXPECT_EQ(edit->abandon_writing(), S_OK);
    }
    CComVariant value;
    // The same property request returns true for the geodatabase but S_FALSE with an empty value
    // for the GeoPackage, and S_FALSE for the geodatabase under the other first argument.
    EXPECT_EQ(CComQIPtr<stelmar::workspace_properties>(gdb)->get_property(1, 10, &value), S_OK);
    EXPECT_EQ(value.vt, VT_BOOL);
    EXPECT_EQ(value.boolVal, VARIANT_TRUE);
    // Cleared so that the VT_EMPTY check below shows what the GeoPackage call left, not what the
    // geodatabase call put there.
    value.Clear();
    EXPECT_EQ(CComQIPtr<stelmar::workspace_properties>(gpkg)->get_property(1, 10, &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(CComQIPtr<stelmar::workspace_properties>(gdb)->get_property(2, 10, &value), S_FALSE);
}

// The host's setting TESS_HOST_SPATIAL_INDEX, read at each creation.
TEST_F(writing_test, the_spatial_index_setting_leaves_the_geopackage_index_out)
{
    // A null setting means the variable is removed. The index is left out only for "NO"; both
    // unset and "YES" keep it.
    const struct {
        const char* setting; // null: not set
        bool indexed;
    } cases[] = {{"NO", false}, {nullptr, true}, {"YES", true}};
    auto workspace = make_store("index.gpkg");
    for (const auto& c : cases) {
        // The class name carries the setting, so each case makes its own class. The loop at the
        // end rebuilds the same name to find it.
        const std::string name = std::string("points_") + (c.setting ? c.setting : "unset");
        SCOPED_TRACE(name);
        // The setting is read at each creation, so it must be in place before create_feature_class
        // runs.
        if (c.setting)
            setenv("TESS_HOST_SPATIAL_INDEX", c.setting, 1);
        else
            unsetenv("TESS_HOST_SPATIAL_INDEX");
        ASSERT_NE(create_feature_class(workspace, name, {stelmar::geometry_type::point, false, false, 4326}), nullptr);
    }
    // Removed afterwards so that later tests in this process do not inherit the last value.
    unsetenv("TESS_HOST_SPATIAL_INDEX");
    workspace.Release();

    gdal_ptr plain = open_plain(path("index.gpkg"));
    ASSERT_NE(plain, nullptr);
    for (const auto& c : cases) {
        const std::string name = std::string("points_") + (c.setting ? c.setting : "unset");
        // Looks for the R-tree table GeoPackage names after table and geometry column; for
        // example, points_NO is looked up as rtree_points_NO_Shape.
        const std::string query = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'rtree_" + name + "_Shape'";
        OGRLayer* result = plain->ExecuteSQL(query.c_str(), nullptr, nullptr);
        ASSERT_NE(result, nullptr);
        feature_ptr row(result->GetNextFeature());
        // A missing row counts the same as a count of 0: the class has no index.
        EXPECT_EQ(row && row->GetFieldAsInteger(0) > 0, c.indexed) << name;
        // Results from ExecuteSQL must be given back through ReleaseResultSet.
        plain->ReleaseResultSet(result);
    }
}

} // namespace
} // namespace writing_test

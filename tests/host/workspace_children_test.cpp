// What workspaces and feature datasets list, in the host's order: feature
// datasets, feature classes, tables, rasters; by name within each kind.
#include "dataset_test_support.h"

#include "fixtures.h"

namespace {

using namespace host_test;
using children = std::vector<child>;

class workspace_children : public dataset_test {};

TEST_F(workspace_children, a_geodatabase_lists_its_top_level_by_kind)
{
    // Each test builds its fixture afresh, so the expected lists hold only what make_catalog_gdb
    // writes.
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    CComPtr<IUnknown> gdb = open(path("catalog.gdb"));
    // Kind comes before name: the feature dataset network precedes the feature classes wells and
    // zones, which precede the tables, so a purely alphabetical list would fail.
    EXPECT_EQ(children_of(gdb),
              (children{{"network", 4}, {"wells", 5}, {"zones", 5}, {"owners", 10}, {"visits", 10}}));
    // Filtering by kind keeps the same within-kind order and type numbers as the full listing.
    EXPECT_EQ(children_of(gdb, stelmar::dataset_type::table), (children{{"owners", 10}, {"visits", 10}}));
    // A kind the store has none of gives an empty list, not a failure.
    EXPECT_EQ(children_of(gdb, stelmar::dataset_type::raster_dataset), children{});
}

TEST_F(workspace_children, a_feature_dataset_lists_its_feature_classes)
{
    fixtures::make_catalog_gdb(path("catalog.gdb"));
    CComQIPtr<stelmar::feature_dataset> network(open(path("catalog.gdb/network")));
    ASSERT_TRUE(network);
    CComPtr<stelmar::enum_dataset> subsets;
    ASSERT_EQ(network->get_subsets(&subsets), S_OK);
    children found;
    for (;;) {
        CComPtr<stelmar::dataset> item;
        // The loop ends on the first result other than S_OK, not on a count, and that call must
        // leave item null.
        if (subsets->next(&item) != S_OK) {
            EXPECT_EQ(item.p, nullptr);
            break;
        }
        found.push_back({name_of(item), type_of(item)});
        // Each subset must also answer the feature_class interface, not only report a type.
        EXPECT_TRUE(answers<stelmar::feature_class>(item));
    }
    EXPECT_EQ(found, (children{{"parcels", 5}, {"roads", 5}}));

    // The end stays the end until reset.
    CComPtr<stelmar::dataset> item;
    // A further next after the end still gives S_FALSE; only reset rewinds, after which parcels
    // comes first again.
    EXPECT_EQ(subsets->next(&item), S_FALSE);
    EXPECT_EQ(subsets->reset(), S_OK);
    EXPECT_EQ(subsets->next(&item), S_OK);
    EXPECT_EQ(name_of(item), "parcels");
}

TEST_F(workspace_children, a_geopackage_lists_feature_classes_then_tables)
{
    fixtures::make_geopackage(path("places.gpkg"));
    // points is a feature class and plain a table, so points leads even though plain sorts first
    // by name.
    EXPECT_EQ(children_of(open(path("places.gpkg"))), (children{{"points", 5}, {"plain", 10}}));
}

TEST_F(workspace_children, a_folder_lists_its_stores_then_its_rasters)
{
    fixtures::make_data_folder(path("data"));
    fixtures::make_geotiff(path("data/Aspect.tif"));
    // Stores precede rasters; Aspect.tif, written after the folder was made, still takes its place
    // by name ahead of elevation.tif.
    EXPECT_EQ(children_of(open(path("data"))),
              (children{{"places.gpkg", 2}, {"survey.gdb", 2}, {"Aspect.tif", 12}, {"elevation.tif", 12}}));
    EXPECT_EQ(children_of(open(path("data/empty"))), children{});
}

TEST_F(workspace_children, an_enumeration_is_a_snapshot_that_resets)
{
    fixtures::make_geopackage(path("places.gpkg"));
    CComQIPtr<stelmar::workspace> workspace(open(path("places.gpkg")));
    CComPtr<stelmar::enum_dataset_name> names;
    ASSERT_EQ(workspace->get_dataset_names(stelmar::dataset_type::any, &names), S_OK);
    // names_in drains the enumeration, so the next call finds it at its end.
    EXPECT_EQ(names_in(names).size(), 2u);
    CComPtr<stelmar::dataset_name> item;
    EXPECT_EQ(names->next(&item), S_FALSE);
    // After reset the same two names are read again.
    EXPECT_EQ(names->reset(), S_OK);
    EXPECT_EQ(names_in(names).size(), 2u);
}

TEST_F(workspace_children, workspaces_report_their_path_and_kind)
{
    fixtures::make_data_folder(path("data"));
    struct row {
        const char* relative;
        LONG type;
    };
    // The folder reports the folder type, and both store formats report the geodatabase type.
    for (const row& r : {row{"data", stelmar::workspace_type::folder},
                         row{"data/survey.gdb", stelmar::workspace_type::geodatabase},
                         row{"data/places.gpkg", stelmar::workspace_type::geodatabase}}) {
        SCOPED_TRACE(r.relative);
        CComQIPtr<stelmar::workspace> workspace(open(path(r.relative)));
        ASSERT_TRUE(workspace);
        CComBSTR text;
        EXPECT_EQ(workspace->get_path_name(&text), S_OK);
        // The path comes back as it was opened, compared as UTF-8.
        EXPECT_EQ(utf8(text), path(r.relative));
        // -1 is none of the expected types, so a call that leaves type untouched fails the
        // comparison.
        LONG type = -1;
        EXPECT_EQ(workspace->get_workspace_type(&type), S_OK);
        EXPECT_EQ(type, r.type);
    }
}

} // namespace

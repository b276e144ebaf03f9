// create_table: the container step its target calls for, the name and
// workspace from the host's name objects, and the fields every writer starts
// with; each refusal gives null.
#include "writer_fixture.h"

#include <gmock/gmock.h>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;

// A writer made without a geometry spec is a plain table: its schema holds only the not-null
// object-id field (type 6, length -1), the host's utilities are asked once for a "table" name at
// the full target path, and no file-geodatabase container is created.
TEST_F(table_writer_test, a_table_starts_with_its_object_id)
{
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    EXPECT_THAT(schema().texts(), ElementsAre("OBJECTID 6 not-null -1"));
    EXPECT_THAT(utilities->asked, ElementsAre("table " + (scratch / "store.gdb/roads")));
    EXPECT_TRUE(gdb_factory->creations.empty());
}

TEST_F(table_writer_test, a_feature_class_has_its_shape_field_with_the_geometry_asked_for)
{
    // Each case pairs a spec with the geometry type the shape field's definition must carry, and
    // with its Z and M flags; "Poly" gives type 3 because a prefix picks the lowest code whose
    // name starts with it.
    const struct {
        const char* spec;
        LONG type;
        VARIANT_BOOL z, m;
    } cases[] = {{"Point:Z", 1, VARIANT_TRUE, VARIANT_FALSE},
                 {"Polygon:Z:M", 4, VARIANT_TRUE, VARIANT_TRUE},
                 {"Poly:M", 3, VARIANT_FALSE, VARIANT_TRUE},
                 {"Multipoint", 2, VARIANT_FALSE, VARIANT_FALSE}};
    for (const auto& c : cases) {
        // Clearing collections between passes keeps each case's schema check on the fields made by
        // its own writer.
        collections.clear();
        writer_ptr writer = make_writer(c.spec);
        ASSERT_TRUE(writer) << c.spec;
        EXPECT_THAT(schema().texts(), ElementsAre("OBJECTID 6 not-null -1", "Shape 7 null -1")) << c.spec;
        // The shape field is the second entry (index 1), and its definition is the recording
        // double, so the type and the Z and M flags it was given can be read back.
        auto* definition = static_cast<recorded_geometry_def*>(schema().at(1).definition.p);
        ASSERT_TRUE(definition) << c.spec;
        EXPECT_EQ(definition->type, c.type) << c.spec;
        EXPECT_EQ(definition->has_z, c.z) << c.spec;
        EXPECT_EQ(definition->has_m, c.m) << c.spec;
    }
    // With a spec, the host is asked for a "feature class" name instead of a "table" name.
    EXPECT_EQ(utilities->asked.back(), "feature class " + (scratch / "store.gdb/roads"));
}

TEST_F(table_writer_test, an_invalid_geometry_specification_is_refused_with_its_text)
{
    // "Null" is refused even though the parser maps it to code 0, ":Z" because an empty type part
    // selects Null, and "point" because names are case-sensitive; the text is the fixed prefix
    // followed by the spec as given.
    for (const char* spec : {"Circle:Z", "Null", ":Z", "point"}) {
        EXPECT_FALSE(make_writer(spec)) << spec;
        EXPECT_EQ(error_text(), std::string("invalid geometry type :") + spec);
    }
    // A refused spec stops before the host is asked for any name.
    EXPECT_TRUE(utilities->asked.empty());
}

// Each suffix picks its own container factory: .gdb goes to the geodatabase factory under the name
// without its extension, while .gpkg and .sqlite both go to the SQLite factory under the full file
// name, so the second of its two creations is "new.sqlite".
TEST_F(table_writer_test, the_container_of_the_target_is_made_first)
{
    EXPECT_TRUE(make_writer("", false, "new.gdb/roads"));
    EXPECT_TRUE(make_writer("", false, "new.gpkg/roads"));
    EXPECT_TRUE(make_writer("", false, "new.sqlite/roads"));
    ASSERT_EQ(gdb_factory->creations.size(), 1u);
    EXPECT_EQ(gdb_factory->creations[0].name, "new");
    ASSERT_EQ(sqlite_factory->creations.size(), 2u);
    EXPECT_EQ(sqlite_factory->creations[1].name, "new.sqlite");

    // A container whose parent folder does not exist is not made, and the error names that folder.
    EXPECT_FALSE(make_writer("", false, "missing/new.gdb/roads"));
    EXPECT_EQ(error_text(), "folder not exists: " + (scratch / "missing"));
}

TEST_F(table_writer_test, at_the_feature_dataset_level_only_a_feature_class_goes)
{
    // Giving the host's name object a feature-dataset name places the target inside the feature
    // dataset "fds".
    auto feature_dataset_name = make<recorded_name>();
    name->feature_dataset = feature_dataset_name;

    // Without a geometry the writer is refused before the host is asked for a name and before any
    // feature dataset is made.
    EXPECT_FALSE(make_writer("", false, "store.gdb/fds/roads"));
    EXPECT_EQ(error_text(), "'" + (scratch / "store.gdb/fds/roads") +
                                "' lies in a feature dataset, which holds feature classes, not tables");
    EXPECT_TRUE(utilities->asked.empty());
    EXPECT_TRUE(store->feature_datasets.empty());

    // With a geometry the writer is accepted, and the store gains a feature dataset named "fds".
    writer_ptr writer = make_writer("Polyline", false, "store.gdb/fds/roads");
    ASSERT_TRUE(writer);
    ASSERT_EQ(store->feature_datasets.count("fds"), 1u);
    // Once the feature-dataset name opens that dataset, create makes the class through it, so the
    // single creation request is recorded as coming via the feature dataset.
    feature_dataset_name->opens = store->feature_datasets["fds"];
    writer = make_writer("Polyline", false, "store.gdb/fds/roads");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->create());
    ASSERT_EQ(store->requests.size(), 1u);
    EXPECT_EQ(store->requests[0].via, "feature dataset");
}

// Each link of the chain is broken in turn and restored before the next: no name object, a failing
// answer from the utilities, a name without a workspace name, a workspace name that opens nothing,
// and the host refusing the first field added, the object id at index 0.
TEST_F(table_writer_test, no_writer_without_the_hosts_name_workspace_or_fields)
{
    utilities->name = {};
    EXPECT_FALSE(make_writer()) << "no name";
    utilities->name = name;
    utilities->answer = E_FAIL;
    EXPECT_FALSE(make_writer()) << "name fails";
    utilities->answer = S_OK;
    name->workspace = {};
    EXPECT_FALSE(make_writer()) << "no workspace name";
    name->workspace = workspace_name;
    workspace_name->opens = {};
    EXPECT_FALSE(make_writer()) << "workspace does not open";
    workspace_name->opens = as_unknown(store);
    refuse_add_at = 0;
    EXPECT_FALSE(make_writer()) << "object id refused";
    refuse_add_at = -1;
    // With every link restored a writer is made, so each earlier refusal came from the one broken
    // link.
    ASSERT_TRUE(make_writer());

    // A store that answers only as a plain workspace, not as a feature workspace, is refused too.
    store->answer_only<stelmar::workspace>();
    EXPECT_FALSE(make_writer()) << "not a feature workspace";
}

// The host knows no name or workspace for a path it cannot write to and
// says nothing more; the library says what it sees in the path.
TEST_F(table_writer_test, a_path_the_host_gives_no_workspace_for_is_explained)
{
    // Each relative path comes with a fragment of the library's explanation; the same fragment is
    // expected whether the host gives no name or gives a name whose workspace writes no datasets.
    const struct {
        const char* relative;
        const char* reason;
    } cases[] = {
        {"x", "names no table or feature class container"},
        {"roads.shp", "names no table or feature class container"},
        {"folder/roads", "names no table or feature class container"},
        {"store.gpkg/", "names no dataset: its last element is empty"},
        {"store.gdb/roads", "cannot reach the workspace of"},
    };
    std::filesystem::create_directory(scratch / "store.gpkg");
    for (const bool without_name : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + (without_name ? ", no name" : ", no workspace"));
            if (without_name)
                utilities->name = {};
            else
                utilities->name = name;
            // A workspace that writes no datasets, and says nothing about it.
            if (!without_name) store->answer_only<stelmar::workspace>();
            EXPECT_FALSE(make_writer("", false, c.relative));
            // The error text must hold both the reason and the full path in single quotes.
            const std::string quoted = "'" + (scratch / c.relative) + "'";
            const std::string text = error_text();
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_NE(text.find(quoted), std::string::npos) << text;
        }
    }
    // A path without a name makes nothing, not even its container.
    utilities->name = name;
    // The count of host requests is kept to show that "new.gpkg/", whose last element is empty,
    // neither creates the SQLite container nor asks the host for a name.
    const size_t asked = utilities->asked.size();
    EXPECT_FALSE(make_writer("Point", false, "new.gpkg/"));
    EXPECT_TRUE(sqlite_factory->creations.empty());
    EXPECT_EQ(utilities->asked.size(), asked);

    // A reason the host gave stays.
    utilities->name = {};
    // When the host's failure carries its own text, that text becomes the error unchanged, in
    // place of the library's explanation.
    utilities->answer = host_failure(E_FAIL, u"the host's own reason");
    EXPECT_FALSE(make_writer("", false, "x"));
    EXPECT_EQ(error_text(), "the host's own reason");
}

TEST_F(table_writer_test, no_writer_without_the_hosts_classes)
{
    // For each of the three host classes the fixture is torn down and set up again, so only that
    // one class is missing; a writer is refused whichever one it is.
    for (const CLSID& clsid : {stelmar::clsid::geoprocessing_utilities, stelmar::clsid::editable_fields,
                               stelmar::clsid::editable_field}) {
        writer_double_test::TearDown();
        writer_double_test::SetUp();
        make_unavailable(clsid);
        EXPECT_FALSE(make_writer());
    }
}

TEST_F(table_writer_test, no_feature_class_writer_without_its_shape_field)
{
    // Index 1 is where the shape field goes: refusing that add, or withholding the
    // geometry-definition class, fails a feature class, while a table without geometry needs
    // neither.
    refuse_add_at = 1;
    EXPECT_FALSE(make_writer("Point"));
    refuse_add_at = -1;
    make_unavailable(stelmar::clsid::editable_geometry_def);
    EXPECT_FALSE(make_writer("Point"));
    EXPECT_TRUE(make_writer(""));
}

TEST_F(table_writer_test, the_slot_hands_out_the_writer)
{
    shape_spec shape;
    shape.geometry_spec = "Point";
    // The public slot takes the UTF-16 path, the shape spec and a flag; close gives null on
    // success, and destroy ends the writer.
    table_writer* writer =
        nuvex_host_api_object()->create_table(winc::utf8_to_utf16(scratch / "store.gdb/roads"), shape, true);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->close(), nullptr);
    writer->destroy(1);
}

TEST_F(table_writer_test, a_path_that_is_no_text_fails_at_the_slot_with_a_text)
{
    // The path holds a lone low surrogate (0xDC00), which has no UTF-8 form; the slot returns
    // null, and the last error is the text for the HRESULT of an invalid argument.
    const char16_t lone_surrogate[] = {u'/', 0xDC00, u'/', u'x', 0};
    EXPECT_EQ(nuvex_host_api_object()->create_table(lone_surrogate, shape_spec{}, false), nullptr);
    EXPECT_EQ(winc::utf16_to_utf8(nuvex_host_api_object()->last_error()), "error 0x80070057");
}

} // namespace
} // namespace tess::testing

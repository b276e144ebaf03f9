// create: the field check, the class id, the workspace's writing session and
// the dataset made from the writer's fields, then the cursor, the row buffer,
// the field map and the defaults.
#include "writer_fixture.h"

#include <gmock/gmock.h>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;

// Create runs the field checker against the store and the writer's field collection, then reads
// the commit setting and raises it to 100000, then opens an insert cursor with buffering on (-1);
// the single request goes straight to the workspace as a table named "roads" with the writer's own
// fields, no extension class id and an empty keyword.
TEST_F(table_writer_test, create_checks_the_fields_and_makes_the_table_in_a_writing_session)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    EXPECT_THAT(writer_log(), ElementsAre("checker workspace", "checker validate", "get_rows_per_commit",
                                          "put_rows_per_commit 100000", "insert buffered=-1"));
    EXPECT_TRUE(same_identity(checker->checked_against, as_unknown(store)));
    EXPECT_EQ(checker->checked.p, static_cast<stelmar::fields*>(collections.at(0).p));
    ASSERT_EQ(store->requests.size(), 1u);
    const creation_request& request = store->requests[0];
    EXPECT_EQ(request.via, "workspace table");
    EXPECT_EQ(request.name, "roads");
    EXPECT_EQ(request.fields.p, static_cast<stelmar::fields*>(collections.at(0).p));
    EXPECT_EQ(request.class_id, "BSTR:{D1F77FEF-285F-48A7-A97B-B549E48357DB}");
    EXPECT_FALSE(request.extension_class_id);
    EXPECT_EQ(request.keyword, "''");
}

// With a spec, the request goes through the workspace's feature-class path with its own class id,
// feature type 1 and the shape field name "Shape".
TEST_F(table_writer_test, a_feature_class_is_made_with_the_features_class_id_and_its_shape_field)
{
    writer_ptr writer = created_writer("Polygon:Z");
    ASSERT_TRUE(writer);
    ASSERT_EQ(store->requests.size(), 1u);
    const creation_request& request = store->requests[0];
    EXPECT_EQ(request.via, "workspace feature class");
    EXPECT_EQ(request.class_id, "BSTR:{5689F569-1E6E-4872-A38D-40A1969BB1E0}");
    EXPECT_EQ(request.feature_type, 1);
    EXPECT_EQ(request.shape_field, "'Shape'");
    EXPECT_EQ(request.keyword, "''");
}

// When the checker returns corrected fields, the request carries those in place of the writer's
// collection.
TEST_F(table_writer_test, the_checkers_corrected_fields_replace_the_writers)
{
    auto corrected = make<recorded_fields>();
    corrected->add(u"OBJECTID", stelmar::field_type::oid, false);
    corrected->add(u"a", stelmar::field_type::integer);
    checker->corrected = static_cast<stelmar::fields*>(corrected.p);
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    writer->add_field(u"a", "Integer", 0);
    ASSERT_TRUE(writer->create());
    EXPECT_EQ(store->requests.at(0).fields.p, static_cast<stelmar::fields*>(corrected.p));
}

// Without the checker or UID classes the dataset is still made, and the request then carries no
// class id.
TEST_F(table_writer_test, without_checker_or_uid_the_dataset_is_still_made)
{
    make_unavailable(stelmar::clsid::field_checker);
    make_unavailable(stelmar::clsid::uid);
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(store->requests.at(0).class_id, "(none)");
}

// Each case breaks one step. Checker, cursor and row-buffer failures leave no host text, while a
// refused dataset leaves the library's own text.
TEST_F(table_writer_test, create_fails_when_a_step_is_refused)
{
    const struct {
        const char* what;
        void (*arrange)(table_writer_test&);
        const char* host_text;
    } cases[] = {
        {"check", [](table_writer_test& t) { t.checker->answer = E_FAIL; }, ""},
        {"dataset", [](table_writer_test& t) { t.store->create_answer = E_INVALIDARG; }, "table refused by the host"},
        {"cursor", [](table_writer_test& t) { t.store->created->insert_answer = E_FAIL; }, ""},
        {"row buffer", [](table_writer_test& t) { t.store->created->buffer_answer = E_FAIL; }, ""},
    };
    for (const auto& c : cases) {
        // The answers are reset and a fresh created table is set for each case, so only the step
        // arranged next can fail.
        checker->answer = S_OK;
        store->create_answer = S_OK;
        store->created = make<recorded_table>();
        c.arrange(*this);
        writer_ptr writer = make_writer();
        ASSERT_TRUE(writer);
        EXPECT_FALSE(writer->create()) << c.what;
        EXPECT_EQ(error_text(), c.host_text) << c.what;
        // Nothing of a half-made dataset is kept: no rows can go anywhere.
        EXPECT_FALSE(put(*writer, 0, int_value(1))) << c.what;
        EXPECT_FALSE(writer->store_row()) << c.what;
    }
}

TEST_F(table_writer_test, create_runs_once)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->create());
    EXPECT_EQ(store->requests.size(), 1u);
}

// The buffer orders its fields OBJECTID, C, a, b, d, so writer field 1 (a) lands at buffer index
// 2. A null sent to a not-null field is stored as the receiving type's default, 0 for integer and
// double and an empty string for text, while the date and object-id fields still get NULL.
TEST_F(table_writer_test, values_follow_the_field_map_and_nulls_the_default_of_the_receiving_field)
{
    // The created table's row buffer lists the fields in another order, and
    // some of them take no null.
    auto buffer_schema = make<recorded_fields>();
    buffer_schema->add(u"OBJECTID", stelmar::field_type::oid, false);
    buffer_schema->add(u"C", stelmar::field_type::string, false);
    buffer_schema->add(u"a", stelmar::field_type::integer, false);
    buffer_schema->add(u"b", stelmar::field_type::double_, false);
    buffer_schema->add(u"d", stelmar::field_type::date, false);
    store->created->buffer_schema = static_cast<stelmar::fields*>(buffer_schema.p);
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);

    EXPECT_TRUE(put(*writer, 1, int_value(5)));
    EXPECT_EQ(row_buffer().values.at(2), "I4:5");
    const struct {
        int field;
        LONG receiving;
        const char* stored;
    } nulls[] = {{1, 2, "I4:0"}, {2, 3, "R8:0"}, {3, 1, "BSTR:"}, {4, 4, "NULL"}, {0, 0, "NULL"}};
    for (const auto& n : nulls) {
        EXPECT_TRUE(put(*writer, n.field, null_value())) << n.field;
        EXPECT_EQ(row_buffer().values.at(n.receiving), n.stored) << n.field;
    }
}

// With the default buffer, every writer field from 0 to 4 keeps its own index and stores NULL
// unchanged.
TEST_F(table_writer_test, nullable_fields_take_nulls_as_they_are)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    for (int field = 0; field < 5; ++field) {
        EXPECT_TRUE(put(*writer, field, null_value()));
        EXPECT_EQ(row_buffer().values.at(field), "NULL");
    }
}

} // namespace
} // namespace tess::testing

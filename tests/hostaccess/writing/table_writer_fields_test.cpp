// add_field: the keywords, the host fields they make and the index each
// gets; a field the host refuses gets no index of another field.
#include "writer_fixture.h"

#include "winc/testing.h"

#include <gmock/gmock.h>

namespace tess::testing {
namespace {

using ::testing::ElementsAre;

// Each keyword sets a host field type (Integer 1, Double 3, String 4, Date 5), and the index
// returned is the field's position after OBJECTID; the size shows as a length only for a string
// (512), and "oid" adds another not-null OBJECTID field, ignoring the name and size given.
TEST_F(table_writer_test, each_keyword_makes_its_field)
{
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->add_field(u"count", "Integer", 0), 1);
    EXPECT_EQ(writer->add_field(u"ratio", "Double", 99), 2);
    EXPECT_EQ(writer->add_field(u"label", "String", 0), 3);
    EXPECT_EQ(writer->add_field(u"long text", "String", 512), 4);
    EXPECT_EQ(writer->add_field(u"day", "Date", 0), 5);
    EXPECT_EQ(writer->add_field(u"ignored", "oid", 7), 6);
    EXPECT_EQ(writer->add_field(u"Z\u00fcrich", "Integer", 0), 7);
    EXPECT_THAT(schema().texts(),
                ElementsAre("OBJECTID 6 not-null -1", "count 1 null -1", "ratio 3 null -1", "label 4 null -1",
                            "long text 4 null 512", "day 5 null -1", "OBJECTID 6 not-null -1",
                            "Z\u00fcrich 1 null -1"));
}

TEST_F(table_writer_test, keywords_are_exact)
{
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    // Keywords must match exactly, with case and without spaces; each miss returns -1, and only
    // the object-id field remains.
    for (const char* keyword : {"integer", "Text", "String ", "", "OID", "Geometry"})
        EXPECT_EQ(writer->add_field(u"x", keyword, 0), -1) << keyword;
    EXPECT_EQ(schema().items.size(), 1u);
}

TEST_F(table_writer_test, a_refused_field_is_minus_one_and_the_next_gets_its_own_index)
{
    // The double refuses every add at index 2, so b and c both get -1. Once refusals stop, d takes
    // index 2, and its values land there rather than under a refused field's number.
    refuse_add_at = 2;
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->add_field(u"a", "Integer", 0), 1);
    EXPECT_EQ(writer->add_field(u"b", "Integer", 0), -1);
    EXPECT_EQ(writer->add_field(u"c", "Integer", 0), -1); // the double refuses index 2 each time
    schema().refuse_add_at = -1;
    EXPECT_EQ(writer->add_field(u"d", "Integer", 0), 2);
    ASSERT_TRUE(writer->create());
    // Values of a go to a, and d's to d.
    EXPECT_TRUE(put(*writer, 1, int_value(1)));
    EXPECT_TRUE(put(*writer, 2, int_value(4)));
    EXPECT_THAT(row_buffer().values, ElementsAre(std::pair<const LONG, std::string>{1, "I4:1"},
                                                 std::pair<const LONG, std::string>{2, "I4:4"}));
}

TEST_F(table_writer_test, no_fields_once_the_dataset_exists)
{
    writer_ptr writer = created_writer();
    ASSERT_TRUE(writer);
    // After create the schema is fixed: a late field gets -1, and the count stays at five.
    EXPECT_EQ(writer->add_field(u"late", "Integer", 0), -1);
    EXPECT_EQ(schema().items.size(), 5u);
}

TEST_F(table_writer_test, running_out_of_memory_is_a_failure_that_adds_nothing)
{
    writer_ptr writer = make_writer();
    ASSERT_TRUE(writer);
    // With every allocation failing, the name copy fails, so the call returns -1 and adds nothing;
    // the same call then succeeds with index 1.
    winc_fail_allocations_after(0); // the field's name cannot be copied
    const int index = writer->add_field(u"name", "Integer", 0);
    winc_fail_allocations_after(-1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(schema().items.size(), 1u);
    EXPECT_EQ(writer->add_field(u"name", "Integer", 0), 1);
}

} // namespace
} // namespace tess::testing

// The integer, double, date and string builders: conversions, missing values
// (also for values that do not convert) and the records they hand over.
#include "selection/attribute_column_builders.h"
#include "selection/column_record_ops.h"
#include "record_contents.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

// A default CComVariant is VT_EMPTY. Setting vt gives VT_NULL, the second kind of missing value
// the builders must accept.
CComVariant null_value()
{
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

// A VT_DATE holds a day count as a double, so the tests can pass fractional days such as 25569.5.
CComVariant date_value(double date) { return CComVariant(date, VT_DATE); }

// Each append must succeed, and the record from finish is owned by the returned column_record_ptr.
column_record_ptr append_all(column_builder& builder, std::vector<CComVariant> values)
{
    for (CComVariant& value : values) EXPECT_TRUE(builder.append(value));
    return column_record_ptr(builder.finish());
}

// An attribute record carries only its name, kind and data: part names and both attribute fields
// stay VT_EMPTY.
void expect_plain_record(const column_record& record, const char16_t* name, int32_t kind)
{
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.kind, kind);
    EXPECT_EQ(record.part_names.vt, VT_EMPTY);
    EXPECT_EQ(record.attr_values.vt, VT_EMPTY);
    EXPECT_EQ(record.attr_names.vt, VT_EMPTY);
}

TEST(int_column_builder, converts_every_value_and_marks_missing_and_unconvertible_as_na)
{
    int_column_builder builder(u"count");
    column_record_ptr record = append_all(builder, {CComVariant(7), CComVariant(short{-3}), CComVariant(),
                                                    null_value(), CComVariant(u"42"), CComVariant(u"abc"),
                                                    CComVariant(2.75), CComVariant(true)});
    expect_plain_record(*record, u"count", 1);
    const int32_t na = std::numeric_limits<int32_t>::min();
    // This traces each input: 2.75 becomes 3 (rounded, not truncated), true becomes -1, and "42"
    // is parsed. Empty, null and "abc" all become the int32 minimum used as NA.
    EXPECT_EQ(ints_of(record->data), (std::vector<int32_t>{7, -3, na, na, 42, na, 3, -1}));
}

TEST(double_column_builder, converts_every_value_and_marks_missing_and_unconvertible_as_real_na)
{
    double_column_builder builder(u"ratio", 2);
    column_record_ptr record = append_all(
        builder, {CComVariant(1.5), CComVariant(0.25f), CComVariant(3), CComVariant(), null_value(),
                  CComVariant(u"x"), CComVariant(u"2.5"), date_value(25569.5)});
    expect_plain_record(*record, u"ratio", 2);
    const std::vector<double> values = doubles_of(record->data);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], 0.25);
    EXPECT_EQ(values[2], 3.0);
    // The missing markers are compared bit for bit, so the exact NA pattern is checked, not just
    // any value.
    EXPECT_EQ(bits_of(values[3]), real_na_bits);
    EXPECT_EQ(bits_of(values[4]), real_na_bits);
    EXPECT_EQ(bits_of(values[5]), real_na_bits);
    EXPECT_EQ(values[6], 2.5);
    // Kind 2 leaves a date as a plain double: 25569.5 stays 25569.5.
    EXPECT_EQ(values[7], 25569.5); // a double column leaves dates as day numbers
}

TEST(double_column_builder, date_column_gives_seconds_since_1970)
{
    // Kind 3 turns day numbers into seconds since 1970. 25569.5 is half a day past day 25569, so
    // 0.5 * 86400 = 43200. 25568.75 is a quarter day before it, giving -21600. A plain double
    // 25569.0 is read as a day number too and gives 0.
    double_column_builder builder(u"when", 3);
    column_record_ptr record = append_all(builder, {date_value(25569.5), date_value(25568.75),
                                                    CComVariant(25569.0), null_value(), CComVariant(u"never")});
    expect_plain_record(*record, u"when", 3);
    const std::vector<double> values = doubles_of(record->data);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], 43200.0);
    EXPECT_EQ(values[1], -21600.0);
    EXPECT_EQ(values[2], 0.0);
    EXPECT_EQ(bits_of(values[3]), real_na_bits);
    EXPECT_EQ(bits_of(values[4]), real_na_bits);
}

TEST(string_column_builder, moves_bstrs_and_converts_other_values)
{
    string_column_builder builder(u"label");
    CComVariant text(u"héllo");
    // The pointer is kept so the final record can show the same BSTR, proving no copy was made.
    const BSTR original = text.bstrVal;
    ASSERT_TRUE(builder.append(text));
    EXPECT_EQ(text.vt, VT_EMPTY) << "the BSTR is moved out of the value";

    column_record_ptr record = append_all(builder, {CComVariant(5), null_value(), CComVariant(), CComVariant(1.5)});
    expect_plain_record(*record, u"label", 4);
    // Numbers are formatted as text, and both VT_NULL and VT_EMPTY come back as "<null>" through
    // strings_of.
    EXPECT_EQ(strings_of(record->data), (std::vector<std::string>{"héllo", "5", "<null>", "<null>", "1.5"}));
    EXPECT_EQ(record->data.cabstr.pElems[0], original) << "moved, not copied";
}

// finish with no rows still gives a typed vector: each kind's VT_VECTOR type with zero elements,
// never VT_EMPTY.
TEST(attribute_column_builders, no_rows_give_empty_vectors_of_their_type)
{
    struct kind_case {
        std::function<std::unique_ptr<column_builder>()> make;
        VARTYPE vt;
    };
    const std::vector<kind_case> cases = {
        {[] { return std::make_unique<int_column_builder>(u"a"); }, VT_VECTOR | VT_I4},
        {[] { return std::make_unique<double_column_builder>(u"a", 2); }, VT_VECTOR | VT_R8},
        {[] { return std::make_unique<double_column_builder>(u"a", 3); }, VT_VECTOR | VT_R8},
        {[] { return std::make_unique<string_column_builder>(u"a"); }, VT_VECTOR | VT_BSTR},
    };
    for (const kind_case& c : cases) {
        std::unique_ptr<column_builder> builder = c.make();
        column_record_ptr record(builder->finish());
        EXPECT_EQ(record->data.vt, c.vt);
        EXPECT_EQ(vector_count(record->data), 0u);
        // After finish the builder has given its buffer away, so its count restarts at zero.
        EXPECT_EQ(builder->count(), 0u) << "the buffer went to the record";
    }
}

TEST(attribute_column_builders, unfinished_builders_free_their_rows)
{
    // Leak checking (ASan) tells whether the BSTRs and arrays are freed.
    string_column_builder strings(u"s");
    // Twenty rows pass the first capacity of 8, so the builders are destroyed holding grown
    // buffers that finish never took.
    int_column_builder ints(u"i");
    for (int i = 0; i < 20; ++i) {
        CComVariant text(u"some text");
        CComVariant number(i);
        // The string builder moves the BSTR out, so the builder, not this variant, must free it.
        ASSERT_TRUE(strings.append(text));
        ASSERT_TRUE(ints.append(number));
    }
    EXPECT_EQ(strings.count(), 20u);
}

} // namespace
} // namespace tess

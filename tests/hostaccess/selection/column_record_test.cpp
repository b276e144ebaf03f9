// Column records: making and freeing them, every shape the builders produce
// freed by PropVariantClear alone (leaks and double frees show under ASan),
// and the PROPVARIANT makers they are built from.
#include "selection/attribute_column_builders.h"
#include "selection/column_record_ops.h"
#include "fake_geometry.h"
#include "selection/geometry_column_builders.h"
#include "selection/propvariant_makers.h"
#include "record_contents.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

TEST(column_record, make_moves_the_values_in_and_free_clears_all_four)
{
    // The block comes from CoTaskMemAlloc because the record frees it through PropVariantClear,
    // which releases vector elements with CoTaskMemFree.
    auto* items = static_cast<int32_t*>(CoTaskMemAlloc(3 * sizeof(int32_t)));
    items[0] = 1, items[1] = 2, items[2] = 3;
    const std::string_view names[] = {"a", "b", "c"};
    // pv_vector wraps the existing block without copying, and the record takes over both values.
    column_record* record = make_column_record(u"col", 1, pv_vector(items, 3), pv_copy_strings(names));
    EXPECT_EQ(record->name, u"col");
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->data.cal.pElems, items) << "moved bit for bit";
    EXPECT_EQ(strings_of(record->part_names), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(record->attr_values.vt, VT_EMPTY);
    EXPECT_EQ(record->attr_names.vt, VT_EMPTY);
    free_column_record(record);
    // A null record must be accepted by free_column_record.
    free_column_record(nullptr);
}

// Each builder with a few rows of every sort it takes, finished with an
// output reference so that the attributes are there too.
TEST(column_record, every_record_shape_is_freed_by_propvariant_clear)
{
    fake_reference output(3857, u"PROJCS[\"x\"]");
    fake_geometry shape(3);
    fake_geometry empty(3);
    empty.empty = true;
    const std::vector<std::function<std::unique_ptr<column_builder>()>> makers = {
        [] { return std::make_unique<int_column_builder>(u"i"); },
        [] { return std::make_unique<double_column_builder>(u"d", 2); },
        [] { return std::make_unique<double_column_builder>(u"t", 3); },
        [] { return std::make_unique<string_column_builder>(u"s"); },
        [&] { return std::make_unique<point_column_builder>(u"p", true, true, &output); },
        [&] { return std::make_unique<shape_buffer_column_builder>(u"b", 7, false, false, &output, true); },
        [&] { return std::make_unique<wkb_column_builder>(u"w", 7, false, false, &output, true); },
        [&] { return std::make_unique<json_column_builder>(u"j", 7, false, false, &output, false, true); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<column_builder> builder = make();
        // Kinds 5 and up are the geometry kinds, so those builders get geometry values instead of
        // text.
        const bool geometry = builder->kind() >= 5;
        for (int row = 0; row < 12; ++row) {
            CComVariant value;
            // Every third row of a geometry column is the empty geometry. In attribute columns
            // every third row is null, and the others are "42".
            if (geometry) static_cast<VARIANT&>(value) = (row % 3 ? shape : empty).as_value();
            else if (row % 3 == 0) value.vt = VT_NULL;
            else value = u"42";
            ASSERT_TRUE(builder->append(value));
        }
        column_record* record = builder->finish();
        // The builder is destroyed first, so the record owns everything it holds, and only
        // PropVariantClear and delete free it.
        builder.reset();
        EXPECT_EQ(PropVariantClear(&record->data), S_OK);
        EXPECT_EQ(PropVariantClear(&record->part_names), S_OK);
        EXPECT_EQ(PropVariantClear(&record->attr_values), S_OK);
        EXPECT_EQ(PropVariantClear(&record->attr_names), S_OK);
        delete record;
    }
    EXPECT_EQ(output.references, 0u);
    // Both counts back at zero show that every reference taken on the output reference and on the
    // shape was released.
    EXPECT_EQ(shape.references, 0u);
}

TEST(propvariant_makers, copied_strings_and_their_failures)
{
    const std::string_view texts[] = {"x", "", "shape_buffer"};
    PROPVARIANT copied = pv_copy_strings(texts);
    EXPECT_EQ(strings_of(copied), (std::vector<std::string>{"x", "", "shape_buffer"}));
    // The record owns copies, not pointers into the caller's strings; the empty string is kept as
    // an element, too.
    EXPECT_NE(copied.calpstr.pElems[0], texts[0].data());
    PropVariantClear(&copied);

    // An empty list gives VT_NULL with a zero count rather than an empty vector.
    PROPVARIANT none = pv_copy_strings({});
    EXPECT_EQ(none.vt, VT_NULL);
    EXPECT_EQ(none.calpstr.cElems, 0u);

    // The array, then the first text, then the second: each failure leaves
    // VT_NULL and nothing allocated (leak checking sees the rest).
    for (int allowed = 0; allowed < 3; ++allowed) {
        winc_fail_allocations_after(allowed);
        PROPVARIANT failed = pv_copy_strings(texts);
        winc_fail_allocations_after(-1);
        EXPECT_EQ(failed.vt, VT_NULL) << allowed;
    }
}

TEST(propvariant_makers, text_copies_are_zero_terminated)
{
    PROPVARIANT whole = pv_string("abc");
    ASSERT_EQ(whole.vt, VT_LPSTR);
    EXPECT_STREQ(whole.pszVal, "abc");
    PropVariantClear(&whole);

    const char bytes[] = {'{', '}', 'x'};
    // The counted form copies exactly 2 bytes and adds a terminator, so the trailing 'x' is left
    // out and the result is "{}".
    PROPVARIANT counted = pv_string(bytes, 2);
    ASSERT_EQ(counted.vt, VT_LPSTR);
    EXPECT_STREQ(counted.pszVal, "{}");
    PropVariantClear(&counted);

    winc_fail_allocations_after(0);
    PROPVARIANT failed = pv_string("abc");
    winc_fail_allocations_after(-1);
    // A failed copy gives VT_NULL, never a VT_LPSTR with a null pointer.
    EXPECT_EQ(failed.vt, VT_NULL);
}

} // namespace
} // namespace tess

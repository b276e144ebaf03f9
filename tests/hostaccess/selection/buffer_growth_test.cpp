// Growth of the builders' row buffers: the capacity steps, the checked sizes
// and what a failed reallocation leaves behind.
#include "selection/attribute_column_builders.h"
#include "selection/buffer_growth.h"
#include "selection/column_record_ops.h"
#include "record_contents.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

// After 8192, growth adds a quarter with integer division. 16384 becomes 16384 + 4096 = 20480, and
// 20481 becomes 20481 + 5120 = 25601.
TEST(buffer_growth, capacity_doubles_from_eight_up_to_8192_then_grows_by_a_quarter)
{
    const std::vector<std::pair<size_t, size_t>> steps = {
        {0, 8}, {8, 16}, {16, 32}, {4096, 8192}, {8192, 16384}, {16384, 20480}, {20480, 25600}, {20481, 25601},
    };
    for (auto [from, to] : steps) EXPECT_EQ(next_capacity(from), to) << from;
}

TEST(buffer_growth, no_capacity_beyond_a_vector_count)
{
    // A vector's element count is a ULONG, so no capacity may pass ULONG's maximum, and 0 means
    // "cannot grow".
    const size_t limit = std::numeric_limits<ULONG>::max();
    EXPECT_EQ(next_capacity(limit), 0u);
    // For limit 4294967295, limit / 5 is 858993459, and limit / 5 * 4 + 8 plus its quarter reaches
    // limit + 10, which is too large. Without the + 8, the quarter is exactly limit / 5, and the
    // sum is limit itself, which still fits.
    EXPECT_EQ(next_capacity(limit / 5 * 4 + 8), 0u);
    EXPECT_EQ(next_capacity(limit / 5 * 4), limit / 5 * 4 + limit / 5);
}

TEST(buffer_growth, byte_size_that_overflows_is_a_failed_growth_that_keeps_the_block)
{
    PROPVARIANT* rows = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    PROPVARIANT* const before = rows;
    // A row count whose byte size overflows size_t must fail before any reallocation, so the old
    // block stays valid and can still grow to 4 rows.
    EXPECT_FALSE(grow_rows(rows, std::numeric_limits<size_t>::max() / sizeof(PROPVARIANT) + 1));
    EXPECT_EQ(rows, before);
    EXPECT_TRUE(grow_rows(rows, 4));
    CoTaskMemFree(rows);
}

// Growing into blocks large enough for huge pages, and past them again,
// keeps every value written before, whatever the block's alignment.
TEST(buffer_growth, large_growth_keeps_every_value)
{
    // grow_rows starts from a null pointer here, so the first call is a plain allocation.
    uint64_t* rows = nullptr;
    size_t filled = 0;
    // An odd multiplier gives every index a different value, so a lost or shifted row shows up as
    // a mismatch.
    const auto pattern = [](size_t i) { return i * 0x9E3779B97F4A7C15ull; };
    // The capacities are 3, 8, 10 and 12 MiB of 8-byte rows, first growing and then crossing sizes
    // again.
    for (size_t capacity : {size_t(3) << 17, size_t(1) << 20, size_t(5) << 18, size_t(3) << 19}) {
        ASSERT_TRUE(grow_rows(rows, capacity)) << capacity;
        for (size_t i = 0; i < filled; ++i) ASSERT_EQ(rows[i], pattern(i)) << capacity << " " << i;
        for (; filled < capacity; ++filled) rows[filled] = pattern(filled);
    }
    for (size_t i = 0; i < filled; ++i) ASSERT_EQ(rows[i], pattern(i)) << i;
    CoTaskMemFree(rows);
}

TEST(buffer_growth, builder_capacity_follows_the_rule_across_both_boundaries)
{
    int_column_builder builder(u"n");
    // A pair is recorded only when the capacity changes, so each entry marks the append that
    // forced a growth.
    std::vector<std::pair<size_t, size_t>> seen; // (count, capacity) right after each growth
    size_t capacity = 0;
    for (int32_t i = 0; i < 16385; ++i) {
        CComVariant value(i);
        ASSERT_TRUE(builder.append(value));
        if (builder.capacity() != capacity) {
            capacity = builder.capacity();
            seen.emplace_back(builder.count(), capacity);
        }
    }
    // Growth happens on the append past the old capacity: the 1st row gives 8, the 9th gives 16,
    // and so on. The 16385th row crosses 16384 and gets a quarter more, 20480.
    const std::vector<std::pair<size_t, size_t>> expected = {
        {1, 8},        {9, 16},        {17, 32},       {33, 64},       {65, 128},
        {129, 256},    {257, 512},     {513, 1024},    {1025, 2048},   {2049, 4096},
        {4097, 8192},  {8193, 16384},  {16385, 20480},
    };
    EXPECT_EQ(seen, expected);

    column_record_ptr record(builder.finish());
    const std::vector<int32_t> values = ints_of(record->data);
    ASSERT_EQ(values.size(), 16385u);
    for (int32_t i = 0; i < 16385; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], i);
}

// A reservation only changes when the buffers grow: the records are the same
// whether it is short of the rows (growth resumes from it), exact or beyond.
TEST(buffer_growth, reserved_builders_give_the_records_of_grown_ones)
{
    // This is just past 8192, so the builders with no or a short reservation also take one
    // quarter-step growth.
    constexpr int rows = 8200; // past the doubling boundary
    // Every third row is null (i % 7 == 3), odd rows are doubles and even rows are decimal
    // strings. Each builder therefore converts all three sorts of value.
    const auto value_of = [](int i) {
        CComVariant value;
        if (i % 7 == 3) value.vt = VT_NULL;
        else if (i % 2) value = i * 0.5;
        else value = std::to_string(i).c_str();
        return value;
    };
    const auto fill = [&](column_builder& builder, size_t reserved) {
        builder.reserve(reserved);
        // reserve sets the capacity to exactly the requested count, 0 included.
        EXPECT_EQ(builder.capacity(), reserved);
        for (int i = 0; i < rows; ++i) {
            CComVariant value = value_of(i);
            EXPECT_TRUE(builder.append(value));
        }
        return column_record_ptr(builder.finish());
    };
    // The last is large enough for the buffers to be backed by huge pages.
    const size_t reservations[] = {0, 100, rows, rows + 5, size_t(1) << 20};
    for (size_t reserved : reservations) {
        SCOPED_TRACE(reserved);
        int_column_builder ints(u"i"), ints_grown(u"i");
        EXPECT_EQ(ints_of(fill(ints, reserved)->data), ints_of(fill(ints_grown, 0)->data));
        for (int32_t kind : {column_kind::real, column_kind::date}) {
            double_column_builder reals(u"r", kind), reals_grown(u"r", kind);
            const std::vector<double> real_values = doubles_of(fill(reals, reserved)->data);
            const std::vector<double> grown_values = doubles_of(fill(reals_grown, 0)->data);
            ASSERT_EQ(real_values.size(), size_t(rows));
            ASSERT_EQ(grown_values.size(), size_t(rows));
            for (size_t i = 0; i < real_values.size(); ++i)
                ASSERT_EQ(bits_of(real_values[i]), bits_of(grown_values[i])) << i;
        }
        string_column_builder texts(u"s"), texts_grown(u"s");
        EXPECT_EQ(strings_of(fill(texts, reserved)->data), strings_of(fill(texts_grown, 0)->data));
    }
}

TEST(buffer_growth, failed_growth_appends_nothing_and_keeps_earlier_rows)
{
    string_column_builder builder(u"s");
    // Eight rows fill the first capacity of 8 exactly, so the ninth append needs a new block.
    for (int i = 0; i < 8; ++i) {
        CComVariant value(i);
        ASSERT_TRUE(builder.append(value));
    }
    CComVariant ninth(u"ninth");
    // 0 lets no further allocation succeed, and -1 turns failure injection off again.
    winc_fail_allocations_after(0);
    EXPECT_FALSE(builder.append(ninth));
    winc_fail_allocations_after(-1);
    EXPECT_EQ(builder.count(), 8u);
    EXPECT_EQ(builder.capacity(), 8u);
    // The BSTR is moved only on success, so a failed append leaves the caller's value usable for a
    // retry.
    EXPECT_EQ(ninth.vt, VT_BSTR) << "a row that was not appended keeps its value";

    ASSERT_TRUE(builder.append(ninth));
    column_record_ptr record(builder.finish());
    EXPECT_EQ(strings_of(record->data),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "ninth"}));
}

TEST(buffer_growth, conversion_out_of_memory_is_a_failure_not_a_missing_value)
{
    string_column_builder builder(u"s");
    CComVariant first(1);
    // The first append already made room for 8 rows, so the only allocation the next append needs
    // is the conversion's BSTR.
    ASSERT_TRUE(builder.append(first)); // room for 8 rows now
    CComVariant number(12345);
    winc_fail_allocations_after(0); // the BSTR of the conversion cannot be made
    // A conversion that fails for lack of memory makes append return false rather than storing
    // "<null>", and the row count stays at 1.
    EXPECT_FALSE(builder.append(number));
    winc_fail_allocations_after(-1);
    EXPECT_EQ(builder.count(), 1u);
}

} // namespace
} // namespace tess

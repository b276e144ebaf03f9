// Out of memory in the middle of appending: a builder either appends the row
// to every one of its buffers or to none, so its columns never differ in
// length, and every block a reallocation returned stays in use.
#include "selection/attribute_column_builders.h"
#include "selection/column_record_ops.h"
#include "fake_geometry.h"
#include "selection/geometry_column_builders.h"
#include "record_contents.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

// The destructor turns injection off even when an ASSERT leaves the test early, so later tests
// allocate normally.
struct injection_off {
    ~injection_off() { winc_fail_allocations_after(-1); }
};

TEST(builder_allocation_failure, point_builder_keeps_the_block_of_every_buffer_that_grew)
{
    injection_off restore;
    fake_geometry shape;
    point_column_builder builder(u"Shape", true, true, nullptr);
    for (int i = 0; i < 8; ++i) {
        shape.x = i;
        CComVariant value;
        static_cast<VARIANT&>(value) = shape.as_value();
        ASSERT_TRUE(builder.append(value));
    }
    // x grows (its old block is gone), y cannot.
    winc_fail_allocations_after(1);
    {
        // With one allocation allowed, the ninth row's growth succeeds for one buffer and fails
        // for the next, so the append must keep the new block it already has.
        CComVariant value;
        static_cast<VARIANT&>(value) = shape.as_value();
        EXPECT_FALSE(builder.append(value));
    }
    winc_fail_allocations_after(-1);
    // The failed row counts nowhere, and the capacity still reads 8 even though one buffer's block
    // has already grown.
    EXPECT_EQ(builder.count(), 8u);
    EXPECT_EQ(builder.capacity(), 8u);

    // Writing through a stale x pointer would be a use after free (ASan).
    for (int i = 8; i < 20; ++i) {
        shape.x = i;
        CComVariant value;
        static_cast<VARIANT&>(value) = shape.as_value();
        ASSERT_TRUE(builder.append(value));
    }
    column_record_ptr record(builder.finish());
    const std::vector<const PROPVARIANT*> parts = elements_of(record->data);
    // The point record has four part vectors with x first; all four must reach the same 20 rows.
    ASSERT_EQ(parts.size(), 4u);
    const std::vector<double> x = doubles_of(*parts[0]);
    ASSERT_EQ(x.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(x[static_cast<size_t>(i)], i);
    for (const PROPVARIANT* part : parts) EXPECT_EQ(vector_count(*part), 20u);
}

// Every builder, failing at each allocation in turn while rows are appended:
// the record holds exactly the rows whose append said true, in every part.
TEST(builder_allocation_failure, records_hold_exactly_the_rows_that_were_appended)
{
    injection_off restore;
    fake_reference output(4326, u"GEOGCS[]");
    const std::vector<std::function<std::unique_ptr<column_builder>()>> makers = {
        [] { return std::make_unique<int_column_builder>(u"i"); },
        [] { return std::make_unique<double_column_builder>(u"d", 3); },
        [] { return std::make_unique<string_column_builder>(u"s"); },
        [&] { return std::make_unique<point_column_builder>(u"p", true, true, &output); },
        [&] { return std::make_unique<shape_buffer_column_builder>(u"b", 7, true, true, &output, false); },
        [&] { return std::make_unique<wkb_column_builder>(u"w", 7, false, false, &output, true); },
    };
    for (size_t which = 0; which < makers.size(); ++which) {
        // Allowing 0 to 11 allocations before failure puts the failure at each allocation in turn.
        // This covers the growths to 8, 16 and 32 rows and the per-row conversions.
        for (int allowed = 0; allowed < 12; ++allowed) {
            fake_geometry shape(3);
            std::unique_ptr<column_builder> builder = makers[which]();
            std::vector<CComVariant> values(20);
            for (CComVariant& value : values) {
                // The three attribute builders get the string "17" and the rest get the fake
                // geometry.
                if (which < 3) value = u"17";
                else static_cast<VARIANT&>(value) = shape.as_value();
            }
            size_t appended = 0;
            winc_fail_allocations_after(allowed);
            for (CComVariant& value : values) {
                if (builder->append(value)) ++appended;
                // The count is checked after every call, so a failed append can never leave a
                // partial row behind.
                EXPECT_EQ(builder->count(), appended);
            }
            winc_fail_allocations_after(-1);
            values.clear();
            column_record_ptr record(builder->finish());
            const std::vector<const PROPVARIANT*> parts = elements_of(record->data);
            // Attribute records are one vector, the point record has four part vectors, and the
            // shape buffer has one. The WKB record has one element per appended row.
            if (which < 3) {
                EXPECT_EQ(vector_count(record->data), appended) << which << "/" << allowed;
            } else if (which == 3) {
                ASSERT_EQ(parts.size(), 4u);
                for (const PROPVARIANT* part : parts) EXPECT_EQ(vector_count(*part), appended) << allowed;
            } else if (which == 4) {
                ASSERT_EQ(parts.size(), 1u);
                EXPECT_EQ(vector_count(*parts[0]), appended) << allowed;
            } else {
                EXPECT_EQ(parts.size(), appended) << allowed;
            }
        }
    }
    // Every reference the builders took on the output reference was released once the builders and
    // records were gone.
    EXPECT_EQ(output.references, 0u);
}

TEST(builder_allocation_failure, containers_that_cannot_be_made_at_finish_are_null)
{
    injection_off restore;
    fake_geometry shape(3);
    shape_buffer_column_builder builder(u"b", 7, false, false, nullptr, false);
    CComVariant value;
    static_cast<VARIANT&>(value) = shape.as_value();
    ASSERT_TRUE(builder.append(value));
    // The row is already stored, so the failure falls on the containers made in finish. Data and
    // part names then come back VT_NULL, and the name is still set.
    winc_fail_allocations_after(0);
    column_record_ptr record(builder.finish());
    winc_fail_allocations_after(-1);
    EXPECT_EQ(record->data.vt, VT_NULL);
    EXPECT_EQ(record->part_names.vt, VT_NULL);
    EXPECT_EQ(record->name, u"b");
}

TEST(builder_allocation_failure, attributes_that_cannot_be_made_are_null)
{
    injection_off restore;
    fake_reference output(3857, u"PROJCS[]");
    // With no rows appended, the only allocations at finish are the containers, including the
    // attributes built from the output reference.
    wkb_column_builder builder(u"w", 5, false, false, &output, false);
    winc_fail_allocations_after(0);
    column_record_ptr record(builder.finish());
    winc_fail_allocations_after(-1);
    EXPECT_EQ(record->attr_values.vt, VT_NULL);
    EXPECT_EQ(record->attr_names.vt, VT_NULL);
}

} // namespace
} // namespace tess

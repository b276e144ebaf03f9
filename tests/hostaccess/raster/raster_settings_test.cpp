// Raster properties by name and the mosaic list, over host doubles.
#include "raster/host_raster_object.h"
#include "raster/raster_update.h"

#include "raster_doubles.h"

#include "entry/nuvex_host_api.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

using testing::fake_host_raster;
using testing::fake_pixel_block;
using testing::fake_raster_function;
using testing::make;


// A named list of texts and values, as the R side packs "mosaic".
struct mosaic_list {
    // Builds a VT_ARRAY | VT_VARIANT of two entries, a BSTR array of keys and then a VARIANT array
    // of values; the two counts may differ, which lets a test build an uneven list.
    mosaic_list(std::initializer_list<const char16_t*> keys, std::initializer_list<CComVariant> entries)
    {
        names = SafeArrayCreateVector(VT_BSTR, 0, ULONG(keys.size()));
        values = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(entries.size()));
        LONG i = 0;
        for (const char16_t* key : keys) static_cast<BSTR*>(names->pvData)[i++] = SysAllocString(key);
        i = 0;
        for (const CComVariant& entry : entries) VariantCopy(&static_cast<VARIANT*>(values->pvData)[i++], &entry);
        // The outer array holds the names and values arrays as its entries, so list owns them all.
        SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 2);
        VARIANT* parts = static_cast<VARIANT*>(outer->pvData);
        parts[0].vt = VT_ARRAY | VT_BSTR;
        parts[0].parray = names;
        parts[1].vt = VT_ARRAY | VT_VARIANT;
        parts[1].parray = values;
        list.vt = VT_ARRAY | VT_VARIANT;
        list.parray = outer;
    }
    // These only alias arrays owned through list and must not be destroyed on their own.
    SAFEARRAY* names;
    SAFEARRAY* values;
    CComVariant list;
};

TEST(raster_settings, mosaic_settings_go_to_the_function_objects_rule_in_order)
{
    testing::raster_holder raster(new host_raster_object);
    auto host = make<fake_host_raster>();
    raster->raster = host;
    auto function = make<fake_raster_function>();

    // "Center" is method 1, and true is stored as VARIANT_TRUE.
    mosaic_list center({u"method", u"Ascending"}, {CComVariant(u"Center"), CComVariant(true)});
    EXPECT_FALSE(raster->update("mosaic", center.list)); // no function object
    raster->function_object = function;
    // Once a function object is set, the settings reach its rule and update returns true.
    EXPECT_TRUE(raster->update("mosaic", center.list));
    EXPECT_EQ(function->method, 1);
    EXPECT_EQ(function->ascending, VARIANT_TRUE);

    // Entries apply in order: method NorthWest (6) is set before the unknown key makes update
    // return false, and that change stays.
    mosaic_list partly({u"method", u"Unknown"}, {CComVariant(u"NorthWest"), CComVariant(1)});
    EXPECT_FALSE(raster->update("mosaic", partly.list));
    EXPECT_EQ(function->method, 6); // applied before the stop

    // LockRasterID given as the number 12 is stored as the text "12"; OrderValue keeps its double,
    // 2.5.
    mosaic_list custom({u"operator", u"LockRasterID", u"OrderField", u"OrderValue"},
                       {CComVariant(u"Custom"), CComVariant(12), CComVariant(u"year"), CComVariant(2.5)});
    EXPECT_TRUE(raster->update("mosaic", custom.list));
    EXPECT_EQ(function->op, 64);
    EXPECT_EQ(function->lock_ids, u"12");
    EXPECT_EQ(function->order_field, u"year");
    EXPECT_EQ(function->order_value.dblVal, 2.5);

    // One key with no value is refused, as are a value that is not a list and the upper-case key
    // "NROW".
    mosaic_list uneven({u"method"}, {});
    EXPECT_FALSE(raster->update("mosaic", uneven.list));
    EXPECT_FALSE(raster->update("mosaic", CComVariant(1)));
    EXPECT_FALSE(raster->update("NROW", CComVariant(12)));
}

TEST(raster_settings, codes_out_of_range_and_wrong_types_are_refused)
{
    testing::raster_holder raster(new host_raster_object);
    EXPECT_FALSE(raster->update("nrow", CComVariant(12))); // no raster
    raster->raster = make<fake_host_raster>();
    // Resampling code 11 is refused as out of range.
    EXPECT_FALSE(raster->update("resample_type", CComVariant(11)));
    // A double holding a whole number, 3.0, is accepted as a resampling code.
    EXPECT_TRUE(raster->update("resampling_type", CComVariant(3.0)));
    // No 32-bit integer holds it: refused rather than truncated.
    EXPECT_FALSE(raster->update("resampling_type", CComVariant(1e20)));
    EXPECT_FALSE(raster->update("pixel_type", CComVariant(14))); // the double has no raster properties
    SAFEARRAY* box = SafeArrayCreateVector(VT_R8, 0, 4);
    VARIANT not_by_reference;
    not_by_reference.vt = VT_ARRAY | VT_R8;
    not_by_reference.parray = box;
    // An array passed directly rather than by reference is refused; the VARIANT is never cleared,
    // so the test destroys the array itself.
    EXPECT_FALSE(raster->update("extent", not_by_reference));
    SafeArrayDestroy(box);
    CComVariant text(u"no number");
    // Text that is not a number is refused.
    EXPECT_FALSE(raster->update("nodata", text));
    EXPECT_EQ(raster->nodata_in.vt, VT_BSTR); // kept as a tag
    EXPECT_EQ(raster->nodata_in.bstrVal, nullptr);
}

using raster_blocks = testing::raster_double_test;

TEST_F(raster_blocks, kept_windows_and_invalid_functions)
{
    testing::raster_holder raster(new host_raster_object);
    auto host = make<fake_host_raster>();
    raster->raster = host;
    host->next_block = make<fake_pixel_block>(VT_R8, 100, 100, true);
    // The first read keeps a 100 by 100 block at 0,0.
    ASSERT_TRUE(raster->select_block(0, 0, 100, 100));
    // A window inside the kept block is served from it, with no second host read.
    EXPECT_TRUE(raster->select_block(10, 10, 5, 5));
    EXPECT_EQ(host->reads, 1);
    // A zero-width window is refused, but the kept block stays.
    EXPECT_FALSE(raster->select_block(10, 10, 0, 5));
    EXPECT_TRUE(raster->block);
    // This window reaches past the kept block, to 110, so it needs a new read.
    EXPECT_TRUE(raster->select_block(90, 90, 20, 20));
    EXPECT_EQ(host->reads, 2);
    // An S_FALSE read counts as a failure and drops the kept block.
    host->read_answer = S_FALSE;
    EXPECT_FALSE(raster->select_block(200, 200, 1, 1));
    EXPECT_FALSE(raster->block);

    auto function = make<fake_raster_function>();
    function->valid = false;
    // An invalid function object stops select_block and sets last_error to the text checked below.
    raster->function_object = function;
    EXPECT_FALSE(raster->select_block(0, 0, 1, 1));
    EXPECT_EQ(nuvex_host_api_object()->last_error(), u"Raster Function is not Valid");
}

} // namespace
} // namespace tess

// write_block over host doubles: planes that do not fit the caller's sizes,
// and planes without a band, are refused before anything is written.
#include "raster/host_raster_object.h"

#include "raster_doubles.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tess {
namespace {

using testing::fake_band;
using testing::fake_host_raster;
using testing::fake_pixel_block;
using testing::make;

using pixel_block_write = testing::raster_double_test;

// Ties a 2x2 block with one plane of the given type to a host raster with the given number of
// bands, both held through the same host_raster_object.
struct writable {
    testing::fake_ptr<fake_host_raster> host = make<fake_host_raster>();
    testing::fake_ptr<fake_pixel_block> block;
    testing::raster_holder raster{new host_raster_object};

    writable(VARTYPE type, int bands)
    {
        block = make<fake_pixel_block>(type, 2, 2, true);
        for (int b = 0; b < bands; ++b) host->bands.push_back(make<fake_band>());
        raster->raster = host;
        raster->block = block;
    }
};

TEST_F(pixel_block_write, sizes_that_do_not_fit_the_planes_write_nothing)
{
    writable w(VT_R8, 1);
    const double cells[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(w.raster->write_block(cells, 8, 3, 2, 0, 0)); // 6 cells for planes of 4
    // A negative size and a value size of 2 are refused too; after all three refusals the block,
    // the modified flag and the host's write count are untouched.
    EXPECT_FALSE(w.raster->write_block(cells, 8, 2, -2, 0, 0));
    EXPECT_FALSE(w.raster->write_block(cells, 2, 2, 2, 0, 0));
    EXPECT_EQ(w.block->cells(), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_FALSE(w.raster->modified);
    EXPECT_EQ(w.host->writes, 0);
    ASSERT_TRUE(w.raster->write_block(cells, 8, 2, 2, 0, 0));
    EXPECT_EQ(w.block->cells(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_TRUE(w.raster->modified);
    EXPECT_EQ(w.host->writes, 1);
}

TEST_F(pixel_block_write, planes_of_another_size_or_without_a_band_are_refused)
{
    const double cells[8] = {};
    writable mixed(VT_R8, 2);
    mixed.block->add_plane(VT_I2);
    // A second plane of a smaller type than the first is refused, even with a band for each plane.
    EXPECT_FALSE(mixed.raster->write_block(cells, 8, 2, 2, 0, 0));
    writable short_of_bands(VT_R8, 1);
    short_of_bands.block->add_plane(VT_R8);
    // Two planes over one band are refused, and nothing is marked modified.
    EXPECT_FALSE(short_of_bands.raster->write_block(cells, 8, 2, 2, 0, 0));
    EXPECT_FALSE(short_of_bands.raster->modified);
}

TEST_F(pixel_block_write, missing_values_take_the_bands_nodata_in_the_planes_kind)
{
    const int32_t na = std::numeric_limits<int32_t>::min();
    {
        writable w(VT_I2, 1);
        w.host->bands[0]->nodata = CComVariant(short(-99));
        // The band's -99 replaces INT32_MIN. Cell 3 also becomes -99, since the kept 3.7 truncates
        // to 3 on this 16-bit plane.
        w.raster->keep_nodata(CComVariant(3.7));
        const int32_t cells[] = {na, 3, 300, -1};
        ASSERT_TRUE(w.raster->write_block(cells, 4, 2, 2, 0, 0));
        EXPECT_EQ(w.block->cells(), (std::vector<double>{-99, -99, 300, -1}));
    }
    {
        writable w(VT_UI1, 1);
        w.host->bands[0]->nodata = CComVariant(short(-1)); // 16-bit -1 into 8 bits
        const int32_t cells[] = {na, 300, -1, 7};
        ASSERT_TRUE(w.raster->write_block(cells, 4, 2, 2, 0, 0));
        // The band's 16-bit -1 becomes 255 in 8 bits, the nodata for INT32_MIN and for -1 alike;
        // 300 wraps to 300 - 256 = 44.
        EXPECT_EQ(w.block->cells(), (std::vector<double>{255, 44, 255, 7}));
    }
    {
        writable w(VT_I4, 1);
        const double cells[] = {std::numeric_limits<double>::quiet_NaN(), 1e10, -std::numeric_limits<double>::max(),
                                -2.7};
        ASSERT_TRUE(w.raster->write_block(cells, 8, 2, 2, 0, 0));
        // With no nodata on the band, NaN becomes 0, and -2.7 truncates toward zero to -2.
        EXPECT_EQ(w.block->cells(), (std::vector<double>{0, -2147483648.0, 0, -2}));
    }
}

} // namespace
} // namespace tess

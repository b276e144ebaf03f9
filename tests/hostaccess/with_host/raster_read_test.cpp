// Opening rasters over bands of raster files and reading their pixel blocks,
// on the dataset's grid and on grids of the raster's own.
#include "raster_support.h"

#include "named_list_reading.h"
#include "../../fixtures/raster_cells.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tess {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<double> read_doubles(raster_object& raster, int band, int rows, int columns)
{
    // Every cell starts at -12345, so a cell that read_block leaves unwritten shows up in the
    // comparisons instead of passing as a plausible value.
    std::vector<double> cells(std::size_t(rows) * columns, -12345.0);
    // Size 8 asks for doubles. The band argument counts from 0 over the bands listed at
    // open_raster, not over the file's own band numbers.
    EXPECT_TRUE(raster.read_block(cells.data(), band, 8, rows, columns));
    return cells;
}

TEST_F(raster_folder, open_raster_takes_the_listed_bands_and_refuses_missing_ones)
{
    // Only file band 2 is opened, so band index 0 reads it. Its cells are 200 plus row times 6
    // plus column, as the first row 200 to 205 shows.
    raster_ptr second = open_raster_at(at("multi.tif"), {2});
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->select_block(0, 0, 5, 6));
    EXPECT_EQ(read_doubles(*second, 0, 1, 6), (std::vector<double>{200, 201, 202, 203, 204, 205}));
    double cell = 0;
    // The raster holds only one plane, so index 1 is refused, and so is the negative index that
    // follows.
    EXPECT_FALSE(second->read_block(&cell, 1, 8, 1, 1)); // one plane only
    EXPECT_FALSE(second->read_block(&cell, -1, 8, 1, 1));

    // File band numbers count from 1, so 0 is refused, and 4 lies past the file's bands.
    EXPECT_FALSE(open_raster_at(at("multi.tif"), {0}));
    EXPECT_FALSE(open_raster_at(at("multi.tif"), {4}));
    EXPECT_EQ(nuvex_host_api_object()->open_raster(nullptr, {1}), nullptr);
    // An empty band list still opens and accepts a block; only reading finds no plane.
    raster_ptr none = open_raster_at(at("multi.tif"), {});
    ASSERT_TRUE(none);
    ASSERT_TRUE(none->select_block(0, 0, 1, 1));
    EXPECT_FALSE(none->read_block(&cell, 0, 8, 1, 1)); // no plane
}

TEST_F(raster_folder, sr_lists_the_reference_and_set_sr_refuses_unknown_names)
{
    raster_ptr raster = open_raster_at(at("multi.tif"), {1});
    ASSERT_TRUE(raster);
    VARIANT list = raster->sr();
    CComVariant sr;
    // Attach takes over the returned VARIANT, so CComVariant frees it when it goes out of scope.
    sr.Attach(&list);
    const auto entries = testing::entries_of(sr);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "WKT");
    EXPECT_EQ(entries[1].first, "WKID");
    // entries_of gives each entry as a name and a typed text, here the WKID as a 32-bit integer.
    EXPECT_EQ(entries[1].second, "int 32611");
    // The refused name leaves the reference as it was, so the WKID read again below is unchanged.
    EXPECT_FALSE(raster->set_sr({u"no such reference", 0}));
    list = raster->sr();
    CComVariant again;
    again.Attach(&list);
    EXPECT_EQ(testing::entries_of(again)[1].second, "int 32611");
}

// What read_block gives for a cell: the value as the host's VARIANT type,
// converted as VariantChangeType converts it, or its own bytes when that
// fails.
template <class T> T expected_cell(double value, VARTYPE plane, VARTYPE target)
{
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = plane;
    switch (plane) {
    case VT_UI1: cell.bVal = BYTE(value); break;
    // Casting through signed char first keeps negative values, such as -2, from depending on
    // whether plain char is signed.
    case VT_I1: cell.cVal = char(static_cast<signed char>(value)); break;
    case VT_UI2: cell.uiVal = USHORT(value); break;
    case VT_I2: cell.iVal = SHORT(value); break;
    case VT_UI4: cell.ulVal = ULONG(value); break;
    case VT_I4: cell.lVal = LONG(value); break;
    case VT_R4: cell.fltVal = float(value); break;
    default: cell.dblVal = value; break;
    }
    // When the conversion fails, the cell keeps its plane type and bytes, and those bytes are what
    // the memcpy below returns.
    if (plane != target) VariantChangeType(&cell, &cell, 0, target);
    T out;
    // llVal shares storage with the other union members, so the first sizeof(T) bytes hold
    // whatever member the conversion left, whether 1, 4 or 8 bytes wide.
    std::memcpy(&out, &cell.llVal, sizeof(T));
    return out;
}

template <class T> bool same_bits(const std::vector<T>& a, const std::vector<T>& b)
{
    // Comparing bytes lets a NaN cell match an expected NaN, which EXPECT_EQ on doubles would
    // reject.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST_F(raster_folder, every_pixel_type_reads_as_the_hosts_variant_conversion_gives_it)
{
    // Indexed by the pixel type code used in the file name. Codes 0 to 3 all take VT_UI1.
    static const VARTYPE planes[] = {VT_UI1, VT_UI1, VT_UI1, VT_UI1, VT_I1, VT_UI2,
                                     VT_I2,  VT_UI4, VT_I4,  VT_R4,  VT_R8};
    for (int code = 0; code <= 10; ++code) {
        SCOPED_TRACE("pixel type " + std::to_string(code));
        raster_ptr raster = open_raster_at(at("type" + std::to_string(code) + ".tif"), {1});
        ASSERT_TRUE(raster);
        ASSERT_TRUE(raster->select_block(0, 0, 3, 4));
        std::vector<double> want_d;
        std::vector<int32_t> want_i;
        std::vector<int8_t> want_c;
        // Each code has its own fixture values, 12 of them to fill the 3 by 4 block.
        for (double v : fixtures::type_cells()[std::size_t(code)]) {
            want_d.push_back(expected_cell<double>(v, planes[code], VT_R8));
            want_i.push_back(expected_cell<int32_t>(v, planes[code], VT_I4));
            want_c.push_back(expected_cell<int8_t>(v, planes[code], VT_I1));
        }
        std::vector<double> d(12);
        std::vector<int32_t> i(12);
        std::vector<int8_t> c(12);
        // Value sizes 8, 4 and 1 are expected to match VT_R8, VT_I4 and VT_I1, the targets used
        // for want_d, want_i and want_c above.
        ASSERT_TRUE(raster->read_block(d.data(), 0, 8, 3, 4));
        ASSERT_TRUE(raster->read_block(i.data(), 0, 4, 3, 4));
        ASSERT_TRUE(raster->read_block(c.data(), 0, 1, 3, 4));
        EXPECT_TRUE(same_bits(d, want_d)) << ::testing::PrintToString(d);
        EXPECT_TRUE(same_bits(i, want_i)) << ::testing::PrintToString(i);
        EXPECT_TRUE(same_bits(c, want_c));
        std::vector<int16_t> untouched(12, 7);
        // Size 2 is accepted but writes nothing, so all twelve 7s are still there afterwards.
        EXPECT_TRUE(raster->read_block(untouched.data(), 0, 2, 3, 4));
        EXPECT_EQ(untouched, std::vector<int16_t>(12, 7));
    }
}

TEST_F(raster_folder, a_window_inside_the_block_is_read_from_it_and_one_beyond_gets_nodata)
{
    raster_ptr raster = open_raster_at(at("multi.tif"), {1, 3});
    ASSERT_TRUE(raster);
    // A block with zero rows is refused.
    ASSERT_FALSE(raster->select_block(0, 0, 0, 6));
    ASSERT_TRUE(raster->select_block(0, 0, 5, 6));
    // A window that fits inside the current 5 by 6 block keeps that block. Column 2 and row 1 give
    // the first cell 300 + 1*6 + 2 = 308.
    ASSERT_TRUE(raster->select_block(2, 1, 2, 3)); // inside: kept, offset (2, 1)
    EXPECT_EQ(read_doubles(*raster, 1, 2, 3), (std::vector<double>{308, 309, 310, 314, 315, 316}));
    // Larger than what is left of the block: only the block's part is written.
    std::vector<double> wide(2 * 6, -1);
    // From offset (2, 1) the block has 4 columns left, columns 2 to 5, so each row gets 108 to 111
    // and then two untouched -1 cells.
    ASSERT_TRUE(raster->read_block(wide.data(), 0, 8, 2, 6));
    EXPECT_THAT(wide, ElementsAre(108, 109, 110, 111, -1, -1, 114, 115, 116, 117, -1, -1));

    // Column 4 and row 3 start at 100 + 3*6 + 4 = 122. Column 6 and row 5 lie outside the 6 by 5
    // raster and read as -9999.
    ASSERT_TRUE(raster->select_block(4, 3, 3, 3)); // partly outside the raster
    EXPECT_THAT(read_doubles(*raster, 0, 3, 3), ElementsAre(122, 123, -9999, 128, 129, -9999, -9999, -9999, -9999));
    // Once the block is released, reading fails until another block is selected.
    raster->release_block();
    double cell = 0;
    EXPECT_FALSE(raster->read_block(&cell, 0, 8, 1, 1));
}

TEST_F(raster_folder, the_views_size_extent_pixel_type_and_reference_change_what_is_read)
{
    {
        raster_ptr raster = open_raster_at(at("multi.tif"), {2});
        ASSERT_TRUE(raster);
        ASSERT_TRUE(raster->update("ncol", CComVariant(2)));
        // The 5.9 rows read like the file's 5. View row 1 takes file row 1 (207 = 200 + 6 + 1),
        // and each of the 2 view columns takes the middle of 3 file columns, 1 and 4.
        ASSERT_TRUE(raster->update("nrow", CComVariant(5.9)));
        ASSERT_TRUE(raster->select_block(0, 0, 5, 2));
        EXPECT_THAT(read_doubles(*raster, 0, 2, 2), ElementsAre(201, 204, 207, 210));
    }
    {
        raster_ptr raster = open_raster_at(at("multi.tif"), {2});
        double shifted[4] = {1010, 1950, 1070, 2000}; // one cell to the east
        VARIANT extent;
        // A by-reference double array, read as four values: 1010 to 1070 east to west, 1950 to
        // 2000 south to north.
        extent.vt = VT_BYREF | VT_R8;
        extent.pdblVal = shifted;
        ASSERT_TRUE(raster->update("extent", extent));
        ASSERT_TRUE(raster->select_block(0, 0, 1, 6));
        // View column 0 falls on file column 1, and the last view column falls past the file's
        // edge, so it reads -9999.
        EXPECT_THAT(read_doubles(*raster, 0, 1, 6), ElementsAre(201, 202, 203, 204, 205, -9999));
    }
    {
        raster_ptr raster = open_raster_at(at("multi.tif"), {3});
        ASSERT_TRUE(raster->update("pixel_type", CComVariant(3))); // unsigned 8-bit
        ASSERT_TRUE(raster->select_block(0, 0, 1, 2));
        // Band 3's values 300 and 301 do not fit the new type and read as its top, 255.
        EXPECT_THAT(read_doubles(*raster, 0, 1, 2), ElementsAre(255, 255));
    }
    {
        raster_ptr raster = open_raster_at(at("multi.tif"), {2});
        ASSERT_TRUE(raster->set_sr({u"", 4326})); // the extent is no place in degrees
        ASSERT_TRUE(raster->select_block(0, 0, 1, 2));
        // Taken as degrees, the extent covers none of the file's cells, so every cell is NoData.
        EXPECT_THAT(read_doubles(*raster, 0, 1, 2), ElementsAre(-9999, -9999));
    }
}

TEST_F(raster_folder, attribute_tables_come_from_img_files_and_aux_xml_side_files)
{
    // IMAGINE names the class-name column itself.
    for (const auto& [file, name_column] : {std::pair{"classes.img", "Class_Names"}, {"classes.tif", "Name"}}) {
        SCOPED_TRACE(file);
        raster_ptr raster = open_raster_at(at(file), {1});
        ASSERT_TRUE(raster);
        std::vector<column_record*> columns = raster->attribute_table();
        std::vector<std::string> names;
        for (column_record* column : columns) {
            names.push_back(winc::utf16_to_utf8(column->name));
            // Each column_record from attribute_table is handed back through free_column_record
            // once its name has been read.
            free_column_record(column);
        }
        EXPECT_THAT(names, ElementsAre("OBJECTID", "Value", name_column, "Share"));
    }
    raster_ptr plain = open_raster_at(at("multi.tif"), {1});
    // A file with no attribute table gives an empty list, not an error.
    EXPECT_TRUE(plain->attribute_table().empty());
}

TEST_F(raster_folder, a_clone_has_the_bands_but_no_block_and_no_changes)
{
    raster_ptr raster = open_raster_at(at("multi.tif"), {2});
    ASSERT_TRUE(raster->select_block(0, 0, 1, 1));
    raster_ptr copy(raster->clone());
    ASSERT_TRUE(copy);
    double cell = 0;
    // The clone does not carry the original's selected block, so reading fails until it selects
    // its own.
    EXPECT_FALSE(copy->read_block(&cell, 0, 8, 1, 1));
    ASSERT_TRUE(copy->select_block(1, 0, 1, 1));
    // Column 1 of file band 2 is 201, the same cell the original would read.
    EXPECT_THAT(read_doubles(*copy, 0, 1, 1), ElementsAre(201));
}

TEST_F(raster_folder, a_geodatabase_raster_opens_by_its_name_and_is_listed_beside_the_tables)
{
    raster_ptr raster = open_raster_at(at("store.gdb/elevation"), {1});
    ASSERT_TRUE(raster);
    ASSERT_TRUE(raster->select_block(0, 0, 1, 5));
    // The store.gdb/elevation path names the raster inside the geodatabase folder.
    EXPECT_THAT(read_doubles(*raster, 0, 1, 5), ElementsAre(0, 0.5, 1, 1.5, 2));
    opened_dataset gdb(wide(at("store.gdb")));
    ASSERT_TRUE(gdb);
    const children_list children = gdb->children();
    bool listed = false;
    // The raster must appear among the geodatabase's children with the type name RasterDataset,
    // wherever it sits in the list.
    for (std::size_t i = 0; i < children.names.size(); ++i)
        listed = listed || (children.names[i] == u"elevation" && children.type_names[i] == "RasterDataset");
    EXPECT_TRUE(listed);
}

} // namespace
} // namespace tess

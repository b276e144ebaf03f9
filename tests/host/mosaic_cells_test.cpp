// Mosaic datasets read cell by cell against their members as plain GDAL
// reads them: each plane holds the band it was asked for, in the asked
// order, and each cell is the member cell under its centre, whether the
// member lies off the mosaic's grid, in another reference or on cells that
// are not square.
#include "dataset_test_support.h"
#include "fixtures.h"
#include "mosaic_fixture.h"

#include "stelmar/pixel_block.h"
#include "stelmar/raster.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_function.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_test;

// Compares what a mosaic dataset reads with its member files read directly through GDAL; closer
// lets unique_ptr hand GDAL datasets back to GDALClose. member_file maps a point of the mosaic's
// reference into one member and returns the cell under it. expected_planes visits the centre of
// every cell of the raster's grid and, band by band, takes the first member in rule order whose
// cell there is not NoData. raster_over builds a raster from the asked bands and planes_of reads
// its whole grid. The tests then hold those planes against the expected ones, against the
// dataset's function and against a saved TIFF.
struct closer {
    void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};

// A member file as GDAL reads it, asked for the cell under a point of the
// mosaic's reference.
class member_file {
public:
    member_file(const std::string& path, const OGRSpatialReference& mosaic_srs)
        : data_(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY))
    {
        // A member that GDAL cannot open stops the construction, so members_of and the test
        // calling it end with the exception.
        if (!data_) throw std::runtime_error("cannot open " + path);
        data_->GetGeoTransform(transform_);
        srs_ = *data_->GetSpatialRef();
        // Traditional GIS order keeps x as the first coordinate in both references, matching the
        // order the geotransform uses.
        srs_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // The transformation runs from the mosaic's reference into the member's; corners() inverts
        // it to go back.
        to_member_.reset(OGRCreateCoordinateTransformation(&mosaic_srs, &srs_));
        if (!to_member_) throw std::runtime_error("cannot map the mosaic onto " + path);
    }

    // Nothing outside the member or where the band holds NoData.
    std::optional<double> cell(int band, double x, double y) const
    {
        // Transform rewrites x and y in place, which is why they are taken by value; a point that
        // cannot be mapped counts as outside.
        if (!to_member_->Transform(1, &x, &y)) return std::nullopt;
        // Only the origin and cell-size terms are used, so the member is treated as north-up. For
        // example, with origin x 500000 and width 10, x 500015 gives 1.5, which floors to column
        // 1; a point on a left edge belongs to the cell on its right.
        const double column = std::floor((x - transform_[0]) / transform_[1]);
        // The cell height transform_[5] is negative, so a point below the top gives a positive
        // row: with top 4000000 and height -10, y 3999975 gives 2.5 and row 2.
        const double row = std::floor((y - transform_[3]) / transform_[5]);
        // The floored values are still doubles here, so the bounds check happens before the casts
        // to int below.
        if (column < 0 || row < 0 || column >= data_->GetRasterXSize() || row >= data_->GetRasterYSize())
            return std::nullopt;
        double value = 0;
        GDALRasterBand& cells = *data_->GetRasterBand(band);
        // A failed read is recorded as a test failure but still returns value, which is then 0.
        EXPECT_EQ(cells.RasterIO(GF_Read, int(column), int(row), 1, 1, &value, 1, 1, GDT_Float64, 0, 0, nullptr),
                  CE_None);
        // The comparison is exact against the fixture's NoData value, so only cells written with
        // that exact value fall through to the next member.
        if (value == fixtures::mosaic_cell_nodata) return std::nullopt;
        return value;
    }

    // The corners of the member in the mosaic's reference.
    std::vector<std::pair<double, double>> corners() const
    {
        // The inverse maps member coordinates back into the mosaic's reference so they can be
        // checked against the mosaic's extent.
        std::unique_ptr<OGRCoordinateTransformation> back(to_member_->GetInverse());
        // The far edges are origin plus cell size times count; bottom lies below the top because
        // transform_[5] is negative.
        const double right = transform_[0] + transform_[1] * data_->GetRasterXSize();
        const double bottom = transform_[3] + transform_[5] * data_->GetRasterYSize();
        std::vector<std::pair<double, double>> out;
        // The structured binding copies each pair, so Transform below rewrites the copy that is
        // then stored.
        for (auto [x, y] : {std::pair{transform_[0], transform_[3]}, {right, transform_[3]}, {transform_[0], bottom},
                            {right, bottom}}) {
            back->Transform(1, &x, &y);
            out.emplace_back(x, y);
        }
        return out;
    }

private:
    std::unique_ptr<GDALDataset, closer> data_;
    double transform_[6] = {};
    OGRSpatialReference srs_;
    std::unique_ptr<OGRCoordinateTransformation> to_member_;
};

// The cell size is derived from the extent and the count: an extent 0 to 200 across 20 columns
// gives a width of 10.
struct grid {
    LONG columns = 0, rows = 0;
    coords extent{};
    double cell_width() const { return (extent.xmax - extent.xmin) / columns; }
    double cell_height() const { return (extent.ymax - extent.ymin) / rows; }
};

grid grid_of(stelmar::raster* raster)
{
    CComQIPtr<stelmar::raster_props> props(raster);
    grid out;
    // The width and height results are not checked, so a failing call leaves the count at 0.
    props->get_width(&out.columns);
    props->get_height(&out.rows);
    CComPtr<stelmar::envelope> extent;
    EXPECT_EQ(props->get_extent(&extent), S_OK);
    out.extent = coords_of(extent);
    return out;
}

// The same helper builds both the block size (columns, rows) and the top-left pixel (0, 0) that
// planes_of reads from.
CComPtr<stelmar::point> point_at(double x, double y)
{
    CComPtr<stelmar::point> point;
    EXPECT_EQ(point.CoCreateInstance(stelmar::clsid::point, nullptr, 0x17), S_OK);
    point->put_coords(x, y);
    return point;
}

// Every plane of the raster's whole grid, as `read` fills a block.
template <class Read> std::vector<std::vector<double>> planes_of(stelmar::raster* raster, Read read)
{
    const grid on = grid_of(raster);
    CComPtr<stelmar::pixel_block> block;
    // The block covers the whole grid, so a single read fills every cell.
    EXPECT_EQ(raster->create_pixel_block(point_at(on.columns, on.rows), &block), S_OK) << error_text();
    // Without a block there is nothing to read, and an empty result then fails the plane count
    // check in the test.
    if (!block) return {};
    EXPECT_EQ(read(point_at(0, 0), block.p), S_OK) << error_text();
    LONG count = 0;
    block->get_plane_count(&count);
    std::vector<std::vector<double>> planes;
    for (LONG p = 0; p < count; ++p) {
        VARIANT array;
        EXPECT_EQ(block->get_plane_array(p, &array), S_OK);
        // The plane array is read as float, so expected values must survive a float round trip for
        // the exact comparisons to hold.
        const float* cells = static_cast<const float*>((*array.pparray)->pvData);
        // The planes are row-major, so index i is column i % columns and row i / columns, as the
        // mismatch message in the test prints them.
        planes.emplace_back(cells, cells + std::size_t(on.columns) * on.rows);
    }
    return planes;
}

class mosaic_cells : public dataset_test {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        // Every test needs the cells geodatabase and its member files in the fixture's folder
        // before it opens any mosaic.
        ASSERT_NO_THROW(fixtures::make_mosaic_cell_set(folder_));
    }

    // A raster over the mosaic as the library opens one: the bands asked
    // for, the first band's size and the dataset's extent.
    CComPtr<stelmar::raster> raster_over(IUnknown* mosaic, const std::vector<int>& bands)
    {
        CComQIPtr<stelmar::raster_dataset> dataset(mosaic);
        CComPtr<stelmar::raster> raster;
        EXPECT_EQ(dataset->create_raster(&raster), S_OK);
        CComQIPtr<stelmar::raster_band_collection> from(mosaic), to(raster.p);
        LONG rows = 0, columns = 0;
        for (int number : bands) {
            CComPtr<stelmar::raster_band> band;
            // Band numbers in the cases start at 1, while the collection's items start at 0.
            EXPECT_EQ(from->get_item(number - 1, &band), S_OK);
            // Bands are appended in the asked order, and a number may repeat, as in {1, 1, 2},
            // giving one plane per entry.
            EXPECT_EQ(to->append(band), S_OK);
            CComQIPtr<stelmar::raster_props> size(band.p);
            // Each band overwrites rows and columns, so the size set below is the one read from
            // the last band in the list; with no bands both stay 0.
            size->get_height(&rows);
            size->get_width(&columns);
        }
        CComQIPtr<stelmar::raster_props> props(raster.p);
        CComPtr<stelmar::envelope> extent;
        EXPECT_EQ(CComQIPtr<stelmar::geodataset>(mosaic)->get_extent(&extent), S_OK);
        // Size and extent are set only after the bands are appended, and the extent is the whole
        // dataset's.
        props->put_height(rows);
        props->put_width(columns);
        props->put_extent(extent);
        return raster;
    }

    // The mosaic's members, in the order the rule None / First takes them.
    std::vector<member_file> members_of(const std::string& mosaic, bool ascending) const
    {
        OGRSpatialReference mosaic_srs;
        mosaic_srs.importFromEPSG(32611);
        mosaic_srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::vector<member_file> members;
        // An unknown mosaic name matches no fixture and yields an empty member list.
        for (const fixtures::mosaic_of_cells& made : fixtures::mosaics_of_cells())
            if (made.name == mosaic)
                for (const char* member : made.members) members.emplace_back(path("members/") + member, mosaic_srs);
        // A descending rule takes the fixture's member list from its end, so expected_planes then
        // prefers the last member.
        if (!ascending) std::reverse(members.begin(), members.end());
        return members;
    }
};

// The planes of bands `bands` on the grid `on` from the members: each cell
// the first member cell under its centre that is not NoData. `taken` counts
// the cells each member gives.
std::vector<std::vector<double>> expected_planes(const std::vector<member_file>& members, const std::vector<int>& bands,
                                                 const grid& on, std::vector<int>& taken)
{
    // taken has one counter per member and is reset here, so a vector passed in twice does not
    // carry counts over.
    taken.assign(members.size(), 0);
    std::vector<std::vector<double>> planes;
    for (const int band : bands) {
        std::vector<double>& plane = planes.emplace_back();
        for (LONG row = 0; row < on.rows; ++row)
            for (LONG column = 0; column < on.columns; ++column) {
                // The cell centre is sampled: with xmin 0 and width 10, column 2 gives x 25. Rows
                // count down from ymax.
                const double x = on.extent.xmin + (column + 0.5) * on.cell_width();
                const double y = on.extent.ymax - (row + 0.5) * on.cell_height();
                // A centre that no member covers, or where every covering member holds NoData,
                // stays NoData.
                double cell = fixtures::mosaic_cell_nodata;
                for (std::size_t m = 0; m < members.size(); ++m)
                    if (const auto value = members[m].cell(band, x, y)) {
                        cell = *value;
                        ++taken[m];
                        // The first member with data wins. taken counts once per band and cell, so
                        // a member covering 5 cells in 2 planes scores 10.
                        break;
                    }
                plane.push_back(cell);
            }
    }
    return planes;
}

TEST_F(mosaic_cells, each_plane_holds_its_band_and_each_cell_the_member_cell_at_its_place)
{
    // cell_width and cell_height are the grid size the mosaic's raster must have, taken from its
    // members' finest cells.
    struct read_case {
        const char* mosaic;
        std::vector<int> bands;
        bool ascending;
        double cell_width, cell_height; // the members' finest
    };
    // The cases cover a member off the mosaic's grid (shifted), one in another reference
    // (reprojected) and non-square cells (narrow, 2 by 0.5). Band lists include repeats and
    // reversed orders.
    const std::vector<read_case> cases = {
        {"shifted", {2, 1}, true, 10, 10},     {"shifted", {2}, true, 10, 10},
        {"shifted", {1, 1, 2}, true, 10, 10},  {"shifted", {2, 1}, false, 10, 10},
        {"reprojected", {1, 2}, true, 10, 10}, {"reprojected", {2, 1}, false, 10, 10},
        {"narrow", {1, 2}, true, 2, 0.5},      {"narrow", {2}, true, 2, 0.5},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(std::string(c.mosaic) + (c.ascending ? "" : " descending") + " bands " +
                     ::testing::PrintToString(c.bands));
        CComPtr<IUnknown> mosaic = open(path("cells.gdb/") + c.mosaic);
        ASSERT_TRUE(mosaic) << error_text();
        // The rule is the opened mosaic's: its rasters read by the change.
        CComPtr<stelmar::mosaic_rule> rule;
        ASSERT_EQ(CComQIPtr<stelmar::mosaic_dataset>(mosaic)->get_mosaic_rule(&rule), S_OK);
        // The rule is changed before raster_over creates the raster, so the raster reads in the
        // new order.
        ASSERT_EQ(rule->put_ascending(c.ascending ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        CComPtr<stelmar::raster> raster = raster_over(mosaic, c.bands);

        const std::vector<member_file> members = members_of(c.mosaic, c.ascending);
        // Whole cells of the members' size, holding every member.
        const grid on = grid_of(raster);
        // An exact match proves the grid uses the members' finest cell size, not a resampled one.
        EXPECT_DOUBLE_EQ(on.cell_width(), c.cell_width);
        EXPECT_DOUBLE_EQ(on.cell_height(), c.cell_height);
        for (const member_file& member : members)
            for (const auto& [x, y] : member.corners()) {
                // The 1e-6 tolerance absorbs rounding in corners that are transformed back from
                // another reference.
                EXPECT_GE(x, on.extent.xmin - 1e-6);
                EXPECT_LE(x, on.extent.xmax + 1e-6);
                EXPECT_GE(y, on.extent.ymin - 1e-6);
                EXPECT_LE(y, on.extent.ymax + 1e-6);
            }

        const auto planes = planes_of(raster, [&](stelmar::point* corner, stelmar::pixel_block* block) {
            return raster->read(corner, block);
        });
        // One plane per entry of the band list, duplicates included.
        ASSERT_EQ(planes.size(), c.bands.size());
        std::vector<int> taken;
        const auto expected = expected_planes(members, c.bands, on, taken);
        // Values are compared exactly, and the first mismatch stops the case with its plane,
        // column and row.
        for (std::size_t p = 0; p < planes.size(); ++p)
            for (std::size_t i = 0; i < planes[p].size(); ++i)
                ASSERT_EQ(planes[p][i], expected[p][i]) << "plane " << p << " column " << i % on.columns << " row "
                                                        << i / on.columns;
        // Every member gives cells, so none is read in another's place.
        EXPECT_THAT(taken, ::testing::Each(::testing::Gt(0)));

        // The dataset's function onto the raster reads the same planes.
        CComPtr<stelmar::raster_function> function;
        ASSERT_EQ(CComQIPtr<stelmar::function_raster_dataset>(mosaic)->get_function(&function), S_OK);
        // The function is given the same raster and the same top-left point, so its planes must
        // equal the raster's own read, cell for cell.
        EXPECT_EQ(planes_of(raster, [&](stelmar::point* corner, stelmar::pixel_block* block) {
                      return function->read(corner, raster, block);
                  }),
                  planes);
    }
}

TEST_F(mosaic_cells, a_save_writes_the_asked_bands_on_the_mosaics_grid)
{
    CComPtr<IUnknown> mosaic = open(path("cells.gdb/shifted"));
    ASSERT_TRUE(mosaic) << error_text();
    // Band 2 is asked for twice, so the saved file has three bands, and its first and third bands
    // must match.
    const std::vector<int> bands = {2, 1, 2};
    CComPtr<stelmar::raster> raster = raster_over(mosaic, bands);
    const grid on = grid_of(raster);
    std::vector<int> taken;
    // The rule is left as opened here, and the expected planes take members in ascending order.
    const auto expected = expected_planes(members_of("shifted", true), bands, on, taken);

    // The save target is the fixture's own folder, the same place that path("saved.tif") names
    // below.
    CComQIPtr<stelmar::workspace> folder(open(folder_));
    ASSERT_TRUE(folder);
    CComPtr<stelmar::dataset> saved;
    ASSERT_EQ(CComQIPtr<stelmar::raster_save_as>(raster.p)->save_as(CComBSTR(u"saved.tif"), folder,
                                                                    CComBSTR(u"TIFF"), &saved),
              S_OK)
        << error_text();
    // The library's reference to the saved dataset is dropped before GDAL opens the same file.
    saved.Release();

    std::unique_ptr<GDALDataset, closer> copy(
        GDALDataset::Open(path("saved.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(copy);
    double transform[6];
    copy->GetGeoTransform(transform);
    // 10 and -10 are the shifted mosaic's cell size, with a negative height for a grid running
    // down from its top edge.
    EXPECT_DOUBLE_EQ(transform[1], 10);
    EXPECT_DOUBLE_EQ(transform[5], -10);
    // The file's origin is the top-left corner of the raster's extent, so the saved grid lies on
    // the mosaic's grid.
    EXPECT_DOUBLE_EQ(transform[0], on.extent.xmin);
    EXPECT_DOUBLE_EQ(transform[3], on.extent.ymax);
    ASSERT_EQ(copy->GetRasterCount(), 3);
    for (int b = 1; b <= 3; ++b) {
        std::vector<double> cells(std::size_t(on.columns) * on.rows);
        ASSERT_EQ(copy->GetRasterBand(b)->RasterIO(GF_Read, 0, 0, on.columns, on.rows, cells.data(), on.columns,
                                                   on.rows, GDT_Float64, 0, 0, nullptr),
                  CE_None);
        // GDAL numbers bands from 1, and each band must equal the matching entry of the asked
        // list.
        EXPECT_EQ(cells, expected[b - 1]) << "band " << b;
    }
}

} // namespace

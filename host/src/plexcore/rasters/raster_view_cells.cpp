// Moving cells between a raster's bands and pixel blocks.
#include "datasets/defined_srs.h"
#include "datasets/gdal_errors.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_view.h"
#include "spatial_reference/spatial_reference_object.h"

#include <gdal_priv.h>
#include <gdalwarper.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace host {

LONG raster_view::effective_pixel_type() const
{
    // A put pixel type wins over the first band's type, and u8 is the answer for a raster with no
    // bands.
    if (pixel_type) return *pixel_type;
    if (!bands.empty()) return band_pixel_type(bands.front());
    return stelmar::pixel_type::u8;
}

std::optional<double> raster_view::effective_nodata() const
{
    // As with the pixel type, a put NoData wins over the first band's, and a raster without bands
    // has none.
    if (nodata) return nodata;
    if (!bands.empty()) return band_nodata(bands.front());
    return std::nullopt;
}

namespace {

const OGRSpatialReference* view_srs(const raster_view& view)
{
    return defined_srs(ogr_spatial_reference(view.reference));
}

// Without a reference on either side there is nothing to reproject between.
bool same_srs(const OGRSpatialReference* a, const OGRSpatialReference* b)
{
    // When either side has no defined reference the two count as the same, so a view without a
    // reference still reads straight from its bands.
    a = defined_srs(a), b = defined_srs(b);
    return a == nullptr || b == nullptr || a->IsSame(b);
}

// The part of a window [x, x + columns) x [y, y + rows) inside a grid.
struct overlap {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
overlap overlap_of(int x, int y, int columns, int rows, int width, int height)
{
    // The far edges are summed in long long so that a window near INT_MAX cannot overflow.
    // Example: x = -5, 10 columns, width 3 gives x0 = 0 and x1 = 3.
    return {std::max(x, 0), std::max(y, 0), int(std::min<long long>((long long)x + columns, width)),
            int(std::min<long long>((long long)y + rows, height))};
}

char* cell_at(const block_plane& plane, const block_cells& block, int column, int row)
{
    // The offset counts whole block rows, so the plane's cells are packed with a stride of
    // block.columns cells.
    return static_cast<char*>(plane.cells->pvData) +
           (std::size_t(row) * block.columns + column) * cell_bytes(plane.pixel_type);
}

void fill(const block_plane& plane, const block_cells& block, std::optional<double> nodata)
{
    const std::size_t count = std::size_t(block.columns) * block.rows;
    const int size = cell_bytes(plane.pixel_type);
    // A missing or zero NoData becomes one memset; any other value is encoded once and then copied
    // cell by cell.
    if (!nodata || *nodata == 0) {
        std::memset(plane.cells->pvData, 0, count * size);
        return;
    }
    const CComVariant value = value_variant(plane.pixel_type, *nodata);
    char* cells = static_cast<char*>(plane.cells->pvData);
    // Only the first cell_bytes bytes of the variant's value are copied into each cell.
    for (std::size_t i = 0; i < count; ++i) std::memcpy(cells + i * size, &value.llVal, size);
}

// Signed 8-bit cells go through 16 bits: GDAL 3.6 has no signed byte type.
bool staged(LONG view_type, GDALRasterBand& band) { return view_type == stelmar::pixel_type::s8 || is_signed_byte(band); }

void from_int16(const std::vector<int16_t>& values, LONG view_type, char* out, std::size_t count)
{
    // Values outside the signed byte range are clamped: 300 becomes 127 and -200 becomes -128.
    if (view_type == stelmar::pixel_type::s8) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char>(std::clamp<int>(values[i], -128, 127));
        return;
    }
    GDALCopyWords64(values.data(), GDT_Int16, 2, out, transfer_type(view_type), cell_bytes(view_type),
                    GPtrDiff_t(count));
}

void to_int16(const char* in, LONG view_type, std::vector<int16_t>& values, std::size_t count)
{
    if (view_type == stelmar::pixel_type::s8) {
        // Each byte is read as signed, so 0xFF becomes -1 before it is widened.
        for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<signed char>(in[i]);
        return;
    }
    GDALCopyWords64(in, transfer_type(view_type), cell_bytes(view_type), values.data(), GDT_Int16, 2,
                    GPtrDiff_t(count));
}

// Reads or writes the overlap of a plane with `band`, rows at the block's
// stride.
void transfer(GDALRWFlag direction, GDALRasterBand& band, const block_plane& plane, const block_cells& block,
              int x, int y, const overlap& part)
{
    const int w = part.x1 - part.x0, h = part.y1 - part.y0;
    const int size = cell_bytes(plane.pixel_type);
    // The first cell of the overlap inside the block: a block at x = -2 whose overlap starts at 0
    // begins two cells in.
    char* first = cell_at(plane, block, part.x0 - x, part.y0 - y);
    // The line spacing is the whole block width, so an overlap narrower than the block lands in
    // the right columns.
    const GSpacing line = GSpacing(block.columns) * size;
    // Any GDAL error raised during the transfer is held here, and its message goes into the
    // exception below.
    gdal_quiet quiet;
    CPLErr result = CE_None;
    // Without staging, GDAL converts between the plane's type and the band's type in a single
    // windowed call.
    if (!staged(plane.pixel_type, band)) {
        result = band.RasterIO(direction, part.x0, part.y0, w, h, first, w, h, transfer_type(plane.pixel_type), size,
                               line, nullptr);
    } else {
        // Row by row through 16 bits; a signed-byte band is read and written
        // as its raw bytes.
        const bool raw = is_signed_byte(band);
        std::vector<int16_t> values(w);
        // The byte buffer is only needed for a signed-byte band, so it stays empty otherwise.
        std::vector<unsigned char> bytes(raw ? w : 0);
        // The loop stops at the first failing row, so earlier rows stay transferred and the error
        // is thrown below.
        for (int r = 0; r < h && result == CE_None; ++r) {
            char* row = first + line * r;
            if (direction == GF_Read) {
                if (raw) {
                    result = band.RasterIO(GF_Read, part.x0, part.y0 + r, w, 1, bytes.data(), w, 1, GDT_Byte, 0, 0,
                                           nullptr);
                    // Raw bytes are taken as signed: a stored 200 reads as -56.
                    for (int i = 0; i < w; ++i) values[i] = static_cast<signed char>(bytes[i]);
                } else {
                    result = band.RasterIO(GF_Read, part.x0, part.y0 + r, w, 1, values.data(), w, 1, GDT_Int16, 0, 0,
                                           nullptr);
                }
                from_int16(values, plane.pixel_type, row, std::size_t(w));
            } else {
                to_int16(row, plane.pixel_type, values, std::size_t(w));
                if (raw) {
                    // Before a write to a signed-byte band, 16-bit values are clamped to -128..127
                    // and stored as their raw bytes.
                    for (int i = 0; i < w; ++i) bytes[i] = static_cast<unsigned char>(std::clamp<int>(values[i], -128, 127));
                    result = band.RasterIO(GF_Write, part.x0, part.y0 + r, w, 1, bytes.data(), w, 1, GDT_Byte, 0, 0,
                                           nullptr);
                } else {
                    result = band.RasterIO(GF_Write, part.x0, part.y0 + r, w, 1, values.data(), w, 1, GDT_Int16, 0, 0,
                                           nullptr);
                }
            }
        }
    }
    if (result != CE_None)
        throw std::runtime_error(quiet.message(direction == GF_Read ? "cannot read cells" : "cannot write cells"));
}

struct dataset_closer {
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using owned_dataset = std::unique_ptr<GDALDataset, dataset_closer>;

// One band warped onto the view's grid.
owned_dataset warped_band(const raster_view& view, const band_ref& ref)
{
    GDALDataset& source = ref.store->gdal();
    // If the source has no geotransform, this default stands: cell (c, r) maps to (c, r) with y
    // growing downward.
    double source_transform[6] = {0, 1, 0, 0, 0, 1};
    source.GetGeoTransform(source_transform);
    double target_transform[6];
    view.grid.geotransform(target_transform);
    char* source_wkt = nullptr;
    char* target_wkt = nullptr;
    const OGRSpatialReference* from = defined_srs(source.GetSpatialRef());
    const OGRSpatialReference* to = view_srs(view);
    // WKT is passed only when both sides have a defined reference; otherwise the transformer maps
    // only between the two geotransforms, without reprojecting.
    if (from != nullptr && to != nullptr) {
        from->exportToWkt(&source_wkt);
        to->exportToWkt(&target_wkt);
    }
    void* transformer = GDALCreateGenImgProjTransformer3(source_wkt, source_transform, target_wkt, target_transform);
    CPLFree(source_wkt);
    CPLFree(target_wkt);
    if (transformer == nullptr) throw std::runtime_error("cannot map the raster onto its grid");

    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = GDALDataset::ToHandle(&source);
    options->nBandCount = 1;
    // These arrays are allocated with CPLMalloc because GDALDestroyWarpOptions frees them with the
    // options.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = ref.number;
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands[0] = 1;
    options->eResampleAlg = warp_resampling(view.resampling);
    // Cells are warped as doubles whatever the band's type, then converted when the warped band is
    // read.
    options->eWorkingDataType = GDT_Float64;
    options->pfnTransformer = GDALGenImgProjTransform;
    options->pTransformerArg = transformer;
    int has = 0;
    // The source band's NoData keeps its cells out of the resampling.
    const double source_nodata = ref.store->band(ref.number).GetNoDataValue(&has);
    if (has) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        options->padfSrcNoDataReal[0] = source_nodata;
    }
    const std::optional<double> target_nodata = view.effective_nodata();
    if (target_nodata) {
        options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        options->padfDstNoDataReal[0] = *target_nodata;
    }
    // Cells that no source cell reaches start as the target NoData, or as 0 when there is none.
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", target_nodata ? "NO_DATA" : "0");
    GDALDatasetH warped =
        GDALCreateWarpedVRT(options->hSrcDS, view.grid.columns, view.grid.rows, target_transform, options);
    // The options are destroyed right away, while the transformer is destroyed here only when the
    // VRT could not be made.
    GDALDestroyWarpOptions(options);
    if (warped == nullptr) {
        GDALDestroyGenImgProjTransformer(transformer);
        throw std::runtime_error("cannot map the raster onto its grid");
    }
    // The warped band reports the view's NoData, so later reads of it agree with the fill used in
    // read_view.
    if (target_nodata) GDALSetRasterNoDataValue(GDALGetRasterBand(warped, 1), *target_nodata);
    return owned_dataset(GDALDataset::FromHandle(warped));
}

} // namespace

bool raster_view::direct(std::size_t plane) const
{
    if (plane >= bands.size()) return false;
    const band_ref& ref = bands[plane];
    // A pending store has no dataset to read yet, so its band is never direct.
    if (ref.store->pending()) return false;
    GDALDataset& source = ref.store->gdal();
    // Direct means the view's grid matches the band's dataset within the same_grid tolerance and
    // the references agree; only then can cells be read or written without a warp.
    return same_grid(grid, grid_of(source)) && same_srs(view_srs(*this), source.GetSpatialRef());
}

void read_view(const raster_view& view, int x, int y, const block_cells& block)
{
    // A computed view ignores its bands and lets the function fill the whole block.
    if (view.computed) {
        view.computed(view, x, y, block);
        return;
    }
    if (block.planes == nullptr) throw std::runtime_error("the pixel block is not one of this host's");
    const std::optional<double> nodata = view.effective_nodata();
    for (std::size_t p = 0; p < block.planes->size(); ++p) {
        const block_plane& plane = (*block.planes)[p];
        // Planes without cell storage are skipped when reading; write_view rejects them.
        if (plane.cells == nullptr) continue;
        if (p >= view.bands.size()) throw std::runtime_error("the pixel block has more planes than the raster bands");
        const band_ref& ref = view.bands[p];
        const overlap part = overlap_of(x, y, block.columns, block.rows, view.grid.columns, view.grid.rows);
        // A block that reaches outside the grid is first filled with NoData, so cells beyond the
        // edge read as NoData, or 0 when there is none.
        if (part.empty() || part.x0 != x || part.y0 != y || part.x1 - x != block.columns ||
            part.y1 - y != block.rows)
            fill(plane, block, nodata);
        // A pending band leaves its plane filled: it has no cells yet.
        if (part.empty() || ref.store->pending()) continue;
        if (view.direct(p)) {
            transfer(GF_Read, ref.store->band(ref.number), plane, block, x, y, part);
        } else {
            // Each read of each non-direct plane builds and closes its own warped dataset.
            owned_dataset warped = warped_band(view, ref);
            transfer(GF_Read, *warped->GetRasterBand(1), plane, block, x, y, part);
        }
    }
}

void write_view(const raster_view& view, int x, int y, const block_cells& block)
{
    if (block.planes == nullptr) throw std::runtime_error("the pixel block is not one of this host's");
    // Planes beyond the band count, and bands beyond the plane count, are left untouched.
    for (std::size_t p = 0; p < block.planes->size() && p < view.bands.size(); ++p) {
        const block_plane& plane = (*block.planes)[p];
        if (plane.cells == nullptr) throw std::runtime_error("complex cells cannot be written");
        if (!view.direct(p)) throw std::runtime_error("only a raster on its dataset's grid can be written");
        const band_ref& ref = view.bands[p];
        // for_update is called before any cells are written, so the band written is the one from
        // the dataset it returns.
        GDALDataset& dataset = ref.store->for_update();
        // The overlap is clipped to the dataset's size; for a direct view this is the view's grid
        // size as well.
        const overlap part = overlap_of(x, y, block.columns, block.rows, dataset.GetRasterXSize(),
                                        dataset.GetRasterYSize());
        if (part.empty()) continue;
        transfer(GF_Write, *dataset.GetRasterBand(ref.number), plane, block, x, y, part);
    }
}

} // namespace host

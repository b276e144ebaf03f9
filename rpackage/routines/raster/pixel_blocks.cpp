// raster.fill_pixelblock and raster.write_pixelblock: blocks of cells
// between an R vector and the raster, band after band, each band row after
// row.
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "handles/method_forwarders.h"
#include "r/r_text.h"
#include "routines/raster/pixel_window.h"
#include "routines/raster/raster_band_count.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tess::r {
namespace {

// Rows per selected block: the host's block of a whole window could need
// memory for all of its planes at once.
constexpr int64_t chunk_rows = 256;
// Reads larger than this drop the host's block afterwards; smaller ones keep
// it for the next read of the same window.
constexpr int64_t kept_block_bytes = 0x400000;

// Reads each chunk of rows for every band into its place in px; false at the
// first read the host refuses.
bool read_bands(raster_object& raster, char* px, uint8_t value_size, const pixel_window& window, SEXP bands)
{
    const R_xlen_t band_count = XLENGTH(bands);
    const int* band_numbers = INTEGER(bands);
    const int64_t plane = int64_t{window.rows} * window.columns;
    for (int64_t top = 0; top < window.rows; top += chunk_rows) {
        const int32_t rows = static_cast<int32_t>(std::min(chunk_rows, window.rows - top));
        const int64_t y = window.y + top;
        if (y > std::numeric_limits<int32_t>::max()) return false;
        if (!raster.select_block(window.x, static_cast<int32_t>(y), rows, window.columns)) return false;
        for (R_xlen_t i = 0; i < band_count; ++i) {
            const int64_t offset = i * plane + top * window.columns;
            if (!raster.read_block(px + offset * value_size, band_numbers[i] - 1, value_size, rows, window.columns))
                return false;
        }
    }
    return true;
}

bool has_na(SEXP bands)
{
    const int* values = INTEGER(bands);
    return std::find(values, values + XLENGTH(bands), NA_INTEGER) != values + XLENGTH(bands);
}

SEXP fill_block(raster_wrapper& wrapper, SEXP px, SEXP window, SEXP bands)
{
    if (!wrapper.raster) return R_NilValue;
    if (!Rf_isVector(px)) return report_error("px is not a matrix", R_NilValue);
    pixel_window w;
    if (const window_fault fault = read_pixel_window(window, w); fault != window_fault::none)
        return report_error(window_fault_text(fault), R_NilValue);
    if (TYPEOF(bands) != INTSXP || has_na(bands)) return report_error("incorrect bands", R_NilValue);
    const uint8_t value_size = pixel_value_size(px);
    if (!value_size) return report_error("array type is not 'raw' or 'int' or 'double'", R_NilValue);
    if (!holds_block(px, XLENGTH(bands), w)) return report_error("incorrect array size", R_NilValue);

    raster_object& raster = *wrapper.raster;
    const bool read = read_bands(raster, static_cast<char*>(pixel_data(px)), value_size, w, bands);
    if (int64_t{XLENGTH(px)} * value_size > kept_block_bytes) raster.release_block();
    if (!read) return report_library_error("failed to read pixel block");
    return px;
}

SEXP write_block(raster_wrapper& wrapper, SEXP px, SEXP window)
{
    if (!wrapper.raster) return R_NilValue;
    if (!Rf_isVector(px)) return report_error("px is not a matrix", R_NilValue);
    pixel_window w;
    if (const window_fault fault = read_pixel_window(window, w); fault != window_fault::none)
        return report_error(window_fault_text(fault), R_NilValue);
    const uint8_t value_size = TYPEOF(px) == RAWSXP ? 0 : pixel_value_size(px);
    if (!value_size) return report_error("array type is not 'int' or 'double'", R_NilValue);
    // The host reads a value for every band of the raster from px.
    raster_object& raster = *wrapper.raster;
    const std::optional<int64_t> bands = raster_band_count(raster);
    if (!bands || !holds_block(px, *bands, w)) return report_error("incorrect array size", R_NilValue);
    // The reason of a refusal is the library's text of this write, never one
    // an earlier call left.
    if (host) host->last_error();
    if (!raster.select_block(w.x, w.y, w.rows, w.columns) ||
        !raster.write_block(pixel_data(px), value_size, w.rows, w.columns, w.x, w.y)) {
        const std::string reason = host ? wide_to_utf8(host->last_error()) : std::string();
        const std::string text = "failed to write pixel block" + (reason.empty() ? "" : ": " + reason);
        return report_error(text.c_str(), R_NilValue);
    }
    return Rf_ScalarLogical(TRUE);
}

} // namespace

SEXP routines::raster_fill_pixelblock(SEXP object, SEXP px, SEXP window, SEXP bands)
{
    return forward_to_raster(object, fill_block, px, window, bands);
}

SEXP routines::raster_write_pixelblock(SEXP object, SEXP px, SEXP window)
{
    return forward_to_raster(object, write_block, px, window);
}

} // namespace tess::r

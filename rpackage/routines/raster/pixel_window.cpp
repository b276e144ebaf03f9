/*
 * Checks the c(y, x, nrows, ncols) window vector and describes the R vector a block read or write
 * uses: its element size by R type, whether its length fits the window, and its data pointer.
 * Callers run read_pixel_window and pixel_value_size first, so holds_block and pixel_data only see
 * an accepted window and a raw, integer or double vector.
 */
#include "routines/raster/pixel_window.h"

namespace tess::r {

window_fault read_pixel_window(SEXP window, pixel_window& out)
{
    if (TYPEOF(window) != INTSXP || XLENGTH(window) != 4) return window_fault::shape;
    const int* values = INTEGER(window);
    // NA is the most negative int, so it is no size either.
    if (values[2] <= 0 || values[3] <= 0) return window_fault::shape;
    // As a position it would pass for row or column -2147483648.
    if (values[0] == NA_INTEGER || values[1] == NA_INTEGER) return window_fault::missing_position;
    // The values go in the same order as pixel_window's fields, so window[0] becomes y and
    // window[3] becomes columns.
    out = {values[0], values[1], values[2], values[3]};
    return window_fault::none;
}

const char* window_fault_text(window_fault fault)
{
    switch (fault) {
    case window_fault::shape: return "nrow > 0 && ncol > 0";
    case window_fault::missing_position: return "NA where a window position is required";
    case window_fault::none: break;
    }
    return "";
}

uint8_t pixel_value_size(SEXP px)
{
    switch (TYPEOF(px)) {
    case RAWSXP: return 1;
    case INTSXP: return 4;
    case REALSXP: return 8;
    default: return 0;
    }
}

bool holds_block(SEXP px, int64_t bands, const pixel_window& window)
{
    int64_t values = 0;
    // rows times columns is at most about 4.6e18 and cannot overflow int64; only the product with
    // bands is checked. For example, a 2 x 3 window with 4 bands needs a px of length 24.
    if (__builtin_mul_overflow(int64_t{window.rows} * window.columns, bands, &values)) return false;
    return values == static_cast<int64_t>(XLENGTH(px));
}

void* pixel_data(SEXP px)
{
    switch (TYPEOF(px)) {
    case RAWSXP: return RAW(px);
    case INTSXP: return INTEGER(px);
    case REALSXP: return REAL(px);
    default: return nullptr;
    }
}

} // namespace tess::r

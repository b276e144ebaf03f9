#include "routines/raster/pixel_window.h"

namespace tess::r {

bool read_pixel_window(SEXP window, pixel_window& out)
{
    if (TYPEOF(window) != INTSXP || XLENGTH(window) != 4) return false;
    const int* values = INTEGER(window);
    // NA is the most negative int, so it is no size either.
    if (values[2] <= 0 || values[3] <= 0) return false;
    out = {values[0], values[1], values[2], values[3]};
    return true;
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

// The window and the pixel array of a block read or write.
#pragma once

#include "r/r_api.h"

#include <cstdint>

namespace tess::r {

struct pixel_window {
    int32_t y = 0;
    int32_t x = 0;
    int32_t rows = 0;
    int32_t columns = 0;
};

enum class window_fault {
    none,
    shape,           // not four integers, or a size that is not positive
    missing_position // NA as its row or column
};

// window as R gives it, c(y, x, nrows, ncols): an integer vector of exactly
// four values whose sizes are positive and whose position is no NA.
window_fault read_pixel_window(SEXP window, pixel_window& out);

// The text a routine reports for a fault of `window`.
const char* window_fault_text(window_fault fault);

// The bytes of one element of px: raw 1, integer 4, double 8; 0 otherwise.
uint8_t pixel_value_size(SEXP px);

// True when px holds exactly bands x rows x columns values. The product is
// taken in 64 bits, so no huge window passes with a short px.
bool holds_block(SEXP px, int64_t bands, const pixel_window& window);

// px's first value, as the host reads or writes it.
void* pixel_data(SEXP px);

} // namespace tess::r

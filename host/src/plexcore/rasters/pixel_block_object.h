// Pixel blocks: one 1-D row-major SAFEARRAY per plane, of the plane's VARIANT
// type (complex planes hold none).
#pragma once

#include "stelmar/pixel_block.h"

#include "winc/atl.h"

#include <vector>

namespace host {

struct block_plane {
    LONG pixel_type = 0;
    SAFEARRAY* cells = nullptr; // owned; null for complex types
    CComVariant nodata;
};

// The planes behind one of Plexcore's pixel blocks; null for other objects.
// Valid while the caller holds the block.
struct block_cells {
    int columns = 0;
    int rows = 0;
    std::vector<block_plane>* planes = nullptr;
};
block_cells cells_of_block(stelmar::pixel_block* block);

// A block of `planes` planes of `pixel_type`, filled with zeros.
HRESULT make_pixel_block(int columns, int rows, int planes, LONG pixel_type, stelmar::pixel_block** out);

} // namespace host

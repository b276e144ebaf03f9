// select_block and release_block: which window the current block covers.
#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "entry/server_context.h"
#include "raster/cell_pair.h"
#include "raster/empty_block.h"
#include "raster/host_raster_object.h"

#include "stelmar/class_ids.h"
#include "stelmar/geometry.h"

namespace tess {

// A host point standing for a pair of cell counts or cell indexes.
CComPtr<stelmar::point> cell_pair(double x, double y)
{
    CComPtr<stelmar::point> pair;
    if (FAILED(pair.CoCreateInstance(stelmar::clsid::point, nullptr, any_server_context)) || !pair) return {};
    pair->put_x(x);
    pair->put_y(y);
    return pair;
}

CComPtr<stelmar::pixel_block> empty_block(stelmar::raster* raster, int32_t columns, int32_t rows)
{
    CComPtr<stelmar::point> size = cell_pair(columns, rows);
    CComPtr<stelmar::pixel_block> made;
    if (!raster || !size || FAILED(raster->create_pixel_block(size, &made))) return {};
    return made;
}

bool host_raster_object::select_block(int32_t x, int32_t y, int32_t rows, int32_t columns) noexcept
{
    return guarded(false, [&] {
        if (!raster || rows == 0 || columns == 0) return false;
        if (new_dataset && block) block.Release();
        if (block) {
            // Sums in 64 bits: in 32 unsigned ones a window far right of a
            // block at negative columns wraps into it.
            const bool inside =
                x >= block_window.x && y >= block_window.y &&
                int64_t{x} + columns <= int64_t{block_window.x} + block_window.columns &&
                int64_t{y} + rows <= int64_t{block_window.y} + block_window.rows;
            if (inside) {
                requested_window = {x, y, columns, rows};
                return true;
            }
            block.Release();
        }
        block_window.x = -1;
        block_unread = false;
        CComPtr<stelmar::pixel_block> made = empty_block(raster, columns, rows);
        if (!made) return false;
        CComPtr<stelmar::point> corner = cell_pair(x, y);
        if (!corner) return false;
        if (!new_dataset) {
            HRESULT read = E_FAIL;
            if (!function_object) {
                read = raster->read(corner, made);
            } else {
                VARIANT_BOOL valid = VARIANT_FALSE;
                function_object->get_valid(&valid);
                if (valid == VARIANT_FALSE) {
                    set_error_info(u"Raster Function is not Valid");
                    return false;
                }
                read = function_object->read(corner, raster, made);
            }
            if (read != S_OK) return false;
            block_window = requested_window = {x, y, columns, rows};
            block = made;
            return true;
        }
        CComQIPtr<stelmar::raster_edit> edit(raster.p);
        if (!edit) return false;
        VARIANT_BOOL can_edit = VARIANT_FALSE;
        if (edit->get_can_edit(&can_edit) == S_OK && can_edit == VARIANT_FALSE) return false;
        // The window is kept so that a read of this block can fetch its cells
        // (read_block): a new raster that was written reads back what it holds.
        block = made;
        block_window = requested_window = {x, y, columns, rows};
        block_unread = true;
        return true;
    });
}

void host_raster_object::release_block() noexcept
{
    block.Release();
    block_window.x = -1;
    block_unread = false;
}

} // namespace tess

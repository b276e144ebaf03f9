// write_block: the caller's planes into the current block, missing values as
// each band's NoData, then the block into the raster.
#include "entry/boundary.h"
#include "entry/error_channel.h"
#include "raster/cell_pair.h"
#include "raster/empty_block.h"
#include "raster/host_raster_object.h"
#include "raster/pixel_vartypes.h"

#include "stelmar/raster_band.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tess {
namespace {

constexpr int32_t int_na = std::numeric_limits<int32_t>::min();

bool same_window(const pixel_window& a, const pixel_window& b)
{
    return a.x == b.x && a.y == b.y && a.columns == b.columns && a.rows == b.rows;
}

// A value on its way into a plane: an integer or a double.
struct cell_value {
    bool integer;
    int32_t i;
    double d;
};

int32_t truncated(double d)
{
    if (std::isnan(d) || d < -2147483648.0 || d >= 2147483648.0) return int_na;
    return int32_t(std::trunc(d));
}

template <class T> T to_plane(const cell_value& v)
{
    if constexpr (std::is_floating_point_v<T>) {
        return v.integer ? T(v.i) : T(v.d);
    } else {
        const int32_t whole = v.integer ? v.i : truncated(v.d);
        return T(whole); // the low bits for 8- and 16-bit planes
    }
}

// The band's NoData value read by its type.
cell_value fill_value(const VARIANT& nodata)
{
    switch (nodata.vt) {
    case VT_I1: case VT_UI1: return {true, int32_t(nodata.bVal), 0};
    case VT_I2: case VT_UI2: return {true, int32_t(nodata.iVal), 0};
    case VT_I4: case VT_UI4: return {true, nodata.lVal, 0};
    case VT_R4: return {false, 0, double(nodata.fltVal)};
    case VT_R8: return {false, 0, nodata.dblVal};
    default: return {true, 0, 0};
    }
}

int32_t int_missing(const VARIANT& nodata_in)
{
    if (nodata_in.vt == VT_I4) return nodata_in.lVal;
    if (nodata_in.vt == VT_R8 && nodata_in.dblVal >= -2147483648.0 && nodata_in.dblVal <= 2147483647.0)
        return int32_t(std::trunc(nodata_in.dblVal));
    return int_na;
}

double double_missing(const VARIANT& nodata_in)
{
    if (nodata_in.vt == VT_I4) return double(nodata_in.lVal);
    if (nodata_in.vt == VT_R8) return nodata_in.dblVal;
    return std::numeric_limits<double>::lowest();
}

template <class T>
void fill_plane(T* cells, const void* input, uint8_t value_size, std::size_t count, const cell_value& fill,
                const VARIANT& nodata_in)
{
    const T filler = to_plane<T>(fill);
    if (value_size == 4) {
        const auto* in = static_cast<const int32_t*>(input);
        const int32_t missing = int_missing(nodata_in);
        for (std::size_t k = 0; k < count; ++k) {
            const int32_t v = in[k];
            cells[k] = v == int_na || v == missing ? filler : to_plane<T>({true, v, 0});
        }
    } else {
        const auto* in = static_cast<const double*>(input);
        const double missing = double_missing(nodata_in);
        for (std::size_t k = 0; k < count; ++k) {
            const double v = in[k];
            cells[k] = std::isnan(v) || v == missing ? filler : to_plane<T>({false, 0, v});
        }
    }
}

// The plane's own array, checked: one dimension of `count` cells of the
// plane kind's size.
SAFEARRAY* plane_array(stelmar::pixel_block* block, LONG plane, plane_kind kind, std::size_t count)
{
    VARIANT held;
    VariantInit(&held);
    if (FAILED(block->get_plane_array(plane, &held)) || !(held.vt & VT_BYREF) || !(held.vt & VT_ARRAY) ||
        held.pparray == nullptr || *held.pparray == nullptr)
        return nullptr;
    SAFEARRAY* array = *held.pparray;
    LONG low = 0, high = -1;
    if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != plane_cell_size(kind) ||
        FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) ||
        std::uint64_t(std::int64_t(high) - low + 1) != count)
        return nullptr;
    return array;
}

// "the window of rows a to b and columns c to d lies outside the raster's
// rows 0 to h - 1 and columns 0 to w - 1" when the window and the raster
// share no cell (a write there would store nothing); empty otherwise, also
// when the raster does not tell its size. A window partly outside writes
// what overlaps.
wide_string outside_reason(stelmar::raster* raster, int32_t x, int32_t y, int32_t rows, int32_t columns)
{
    CComQIPtr<stelmar::raster_props> props(raster);
    LONG height = 0, width = 0;
    if (!props || props->get_height(&height) != S_OK || props->get_width(&width) != S_OK) return {};
    const int64_t last_row = int64_t{y} + rows - 1, last_column = int64_t{x} + columns - 1;
    if (last_row >= 0 && y < height && last_column >= 0 && x < width) return {};
    const auto range = [](int64_t first, int64_t last) {
        const std::string text = std::to_string(first) + " to " + std::to_string(last);
        return wide_string(text.begin(), text.end());
    };
    return u"the window of rows " + range(y, last_row) + u" and columns " + range(x, last_column) +
           u" lies outside the raster's rows " + range(0, int64_t{height} - 1) + u" and columns " +
           range(0, int64_t{width} - 1);
}

} // namespace

bool host_raster_object::write_block(const void* buffer, uint8_t value_size, int32_t rows, int32_t columns,
                                     int32_t x, int32_t y) noexcept
{
    return guarded(false, [&] {
        if (!block || buffer == nullptr || (value_size != 4 && value_size != 8) || rows <= 0 || columns <= 0)
            return false;
        if (const wide_string outside = outside_reason(raster, x, y, rows, columns); !outside.empty()) {
            set_error_info(outside.c_str());
            return false;
        }
        CComPtr<stelmar::point> corner = cell_pair(x, y);
        CComQIPtr<stelmar::raster_band_collection> bands(raster.p);
        if (!corner || !bands) return false;
        LONG first_type = -1;
        block->get_pixel_type(0, &first_type);
        const auto kind = plane_kind_of(pixel_vartype(first_type));
        if (!kind) {
            set_error_info(cellless_type_reason(first_type, u"written").c_str());
            return false;
        }
        // select_block keeps a larger block around a window inside it, for
        // reads; every cell of a write is given, so the window's own block
        // is made, unread, and becomes the current one.
        LONG block_columns = 0, block_rows = 0;
        block->get_width(&block_columns);
        block->get_height(&block_rows);
        const pixel_window window{x, y, columns, rows};
        if ((block_columns != columns || block_rows != rows) && same_window(window, requested_window)) {
            CComPtr<stelmar::pixel_block> own = empty_block(raster, columns, rows);
            if (!own) return false;
            block = own;
            block_window = requested_window = window;
            block_unread = false;
        }
        LONG planes = 0;
        block->get_plane_count(&planes);
        const std::size_t count = std::size_t(rows) * std::size_t(columns);

        // Every plane is checked before any is filled, so a mismatch writes
        // nothing.
        std::vector<SAFEARRAY*> arrays;
        std::vector<CComQIPtr<stelmar::raster_props>> band_props;
        for (LONG p = 0; p < planes; ++p) {
            SAFEARRAY* array = plane_array(block, p, *kind, count);
            CComPtr<stelmar::raster_band> band;
            if (array == nullptr || FAILED(bands->get_item(p, &band)) || !band) return false;
            CComQIPtr<stelmar::raster_props> props(band.p);
            if (!props) return false;
            arrays.push_back(array);
            band_props.push_back(props);
        }

        const char* input = static_cast<const char*>(buffer);
        for (LONG p = 0; p < planes; ++p) {
            CComVariant nodata;
            band_props[p]->get_nodata(&nodata);
            void* data = nullptr;
            if (FAILED(SafeArrayAccessData(arrays[p], &data))) return false;
            const cell_value fill = fill_value(nodata);
            const void* plane_input = input + std::size_t(p) * value_size * count;
            switch (*kind) {
            case plane_kind::bits8: fill_plane(static_cast<uint8_t*>(data), plane_input, value_size, count, fill, nodata_in); break;
            case plane_kind::bits16: fill_plane(static_cast<uint16_t*>(data), plane_input, value_size, count, fill, nodata_in); break;
            case plane_kind::int32: fill_plane(static_cast<int32_t*>(data), plane_input, value_size, count, fill, nodata_in); break;
            case plane_kind::float32: fill_plane(static_cast<float*>(data), plane_input, value_size, count, fill, nodata_in); break;
            case plane_kind::float64: fill_plane(static_cast<double*>(data), plane_input, value_size, count, fill, nodata_in); break;
            }
            SafeArrayUnaccessData(arrays[p]);
            block->put_nodata(p, nodata);
        }
        modified = true;
        CComQIPtr<stelmar::raster_edit> edit(raster.p);
        if (edit && edit->write(corner, block) == S_OK) {
            block_unread = false; // it holds what the raster now holds
            return true;
        }
        // The block holds cells the raster refused: a later read must not
        // take them for the raster's.
        release_block();
        return false;
    });
}

} // namespace tess

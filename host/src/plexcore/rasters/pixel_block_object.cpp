/*
 * Implements the host's COM pixel blocks, whose planes are zeroed one-dimensional SAFEARRAYs taken
 * from and given back to a per-thread spare_plane cache. make_pixel_block checks the size and
 * builds the object; the object takes its arrays in its constructor and gives them back in its
 * destructor. Host code reaches the planes without COM calls through cells_of_block, which
 * recovers the object behind an interface pointer from its IUnknown identity and block_holder.
 */
#include "rasters/pixel_block_object.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "rasters/cell_count.h"
#include "rasters/pixel_types.h"

#include <cstring>
#include <utility>
#include <stdexcept>

namespace host {
namespace {

// Reading a window slice by slice makes and drops one large block after
// another; each thread keeps the last large plane array it dropped for the
// next block of the same shape, so that slices reuse memory that is already
// mapped instead of faulting in fresh pages.
class spare_plane {
public:
    ~spare_plane()
    {
        if (cells_ != nullptr) SafeArrayDestroy(cells_);
    }
    // A zeroed array of `count` cells of `type`.
    SAFEARRAY* take(VARTYPE type, ULONG count)
    {
        // Reuse needs exactly the same type and count; the recycled cells are zeroed so the block
        // still starts filled with zeros.
        if (cells_ != nullptr && type_ == type && count_ == count) {
            SAFEARRAY* cells = std::exchange(cells_, nullptr);
            std::memset(cells->pvData, 0, std::size_t(count) * cells->cbElements);
            return cells;
        }
        return SafeArrayCreateVector(type, 0, count);
    }
    void give(SAFEARRAY* cells, VARTYPE type, ULONG count)
    {
        // Only arrays of at least 1 MiB and not locked are kept: a 512 x 512 f32 plane (1,048,576
        // bytes) is kept, a 256 x 256 one (262,144) is destroyed. Each thread keeps one spare, the
        // newest replacing the older.
        if (std::size_t(count) * cells->cbElements < (1u << 20) || cells->cLocks != 0) {
            SafeArrayDestroy(cells);
            return;
        }
        if (cells_ != nullptr) SafeArrayDestroy(cells_);
        cells_ = cells, type_ = type, count_ = count;
    }

private:
    SAFEARRAY* cells_ = nullptr;
    VARTYPE type_ = VT_EMPTY;
    ULONG count_ = 0;
};

spare_plane& spare()
{
    // thread_local gives each thread its own cache without locking; its destructor frees the kept
    // array when the thread ends.
    thread_local spare_plane plane;
    return plane;
}

class block_holder {
public:
    virtual block_cells cells() = 0;

protected:
    // Protected and non-virtual: nothing deletes a block through this base.
    ~block_holder() = default;
};

class pixel_block_object final : public com_object<pixel_block_object, stelmar::pixel_block>, public block_holder {
public:
    // `cells` is columns x rows, checked by make_pixel_block.
    pixel_block_object(int columns, int rows, ULONG cells, int planes, LONG pixel_type)
        : columns_(columns), rows_(rows), cells_(cells)
    {
        const VARTYPE type = value_type(pixel_type);
        planes_.resize(planes);
        for (block_plane& plane : planes_) {
            plane.pixel_type = pixel_type;
            // Types with no VARIANT form, such as complex ones, get no array and stay null; a null
            // from take means the array could not be made.
            if (type == VT_EMPTY) continue;
            plane.cells = spare().take(type, cells_);
            if (plane.cells == nullptr) throw std::bad_alloc();
        }
    }
    ~pixel_block_object()
    {
        for (block_plane& plane : planes_)
            if (plane.cells != nullptr) spare().give(plane.cells, value_type(plane.pixel_type), cells_);
    }

    // The planes pointer is to this object's own vector, valid only while the block lives.
    block_cells cells() override { return {columns_, rows_, &planes_}; }

    HRESULT get_plane_count(LONG* planes) override { return put_long(LONG(planes_.size()), planes); }
    HRESULT get_width(LONG* columns) override { return put_long(columns_, columns); }
    HRESULT get_height(LONG* rows) override { return put_long(rows_, rows); }
    HRESULT get_pixel_type(LONG plane, LONG* type) override
    {
        if (!has_plane(plane)) return index_outside("plane", plane, planes_.size());
        return put_long(planes_[plane].pixel_type, type);
    }

    HRESULT get_value(LONG plane, LONG column, LONG row, VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        if (!has_plane(plane)) return index_outside("plane", plane, planes_.size());
        if (column < 0 || column >= columns_ || row < 0 || row >= rows_)
            return report_failure(E_INVALIDARG, u"the cell lies outside the pixel block");
        const block_plane& p = planes_[plane];
        if (p.cells == nullptr) return report_failure(E_FAIL, u"complex cells have no VARIANT form");
        const int size = cell_bytes(p.pixel_type);
        VariantInit(value);
        value->vt = value_type(p.pixel_type);
        // Copies cell_bytes bytes into the start of the VARIANT's value union, which all its
        // members share. Row-major offset: row 2, column 3 of a 10-column f32 plane starts at (2 x
        // 10 + 3) x 4 = 92 bytes.
        std::memcpy(&value->llVal, static_cast<const char*>(p.cells->pvData) +
                                       (std::size_t(row) * columns_ + column) * size, size);
        return S_OK;
    }

    HRESULT get_plane_array(LONG plane, VARIANT* array) override
    {
        if (array == nullptr) return E_POINTER;
        if (!has_plane(plane)) return index_outside("plane", plane, planes_.size());
        block_plane& p = planes_[plane];
        if (p.cells == nullptr) return report_failure(E_FAIL, u"complex planes have no array");
        VariantInit(array);
        array->vt = VARTYPE(VT_BYREF | VT_ARRAY | value_type(p.pixel_type));
        // VT_BYREF hands out a pointer to the block's own array pointer, so the caller reads and
        // writes the cells in place, and clearing this VARIANT leaves the array alone.
        array->pparray = &p.cells;
        return S_OK;
    }

    HRESULT put_nodata(LONG plane, VARIANT value) override
    {
        if (!has_plane(plane)) return index_outside("plane", plane, planes_.size());
        return planes_[plane].nodata.Copy(&value);
    }

private:
    bool has_plane(LONG plane) const { return plane >= 0 && std::size_t(plane) < planes_.size(); }

    int columns_;
    int rows_;
    ULONG cells_;
    std::vector<block_plane> planes_;
};

} // namespace

HRESULT make_pixel_block(int columns, int rows, int planes, LONG pixel_type, stelmar::pixel_block** out)
{
    const auto cells = plane_cells(columns, rows);
    // plane_cells decides whether columns x rows fits in one array, and its count is what the
    // object stores; a negative plane count is refused here too.
    if (!cells || planes < 0)
        return report_failure(E_INVALIDARG, "a pixel block of " + std::to_string(columns) + " x " +
                                                std::to_string(rows) + " cells does not fit in one plane array");
    return pixel_block_object::create_instance(winc::iid_of<stelmar::pixel_block>(), reinterpret_cast<void**>(out),
                                               columns, rows, ULONG(*cells), planes, pixel_type);
}

block_cells cells_of_block(stelmar::pixel_block* block)
{
    if (block == nullptr) return {};
    CComPtr<IUnknown> identity;
    // Querying IUnknown yields the object's identity pointer whichever interface was passed; the
    // cross-cast to block_holder succeeds only for this file's blocks, and any other object gets
    // empty block_cells.
    if (FAILED(block->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return {};
    auto* holder = dynamic_cast<block_holder*>(identity.p);
    return holder != nullptr ? holder->cells() : block_cells{};
}

} // namespace host

// Doubles of the host's raster objects: a pixel block whose cells a test
// sets (with or without the plane arrays the host normally offers), a raster
// that hands it out and counts its reads, and a raster function with a
// mosaic rule that records what was put.
#pragma once

#include "dataset_doubles.h"

#include "raster/host_raster_object.h"

#include "stelmar/geometry.h"
#include "stelmar/pixel_block.h"
#include "stelmar/raster.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_function.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tess::testing {

// The cells live in one SAFEARRAY of the plane's type. get_value reads them one at a time and
// counts the reads. get_plane_array hands out the array itself by reference, so a caller writing
// through it changes the cells that cells() later reads back.
class fake_pixel_block final : public fake_com<stelmar::pixel_block> {
public:
    // One plane of `type` (a VARIANT type), columns x rows cells.
    fake_pixel_block(VARTYPE type, LONG columns, LONG rows, bool offers_arrays)
        : type_(type), columns_(columns), rows_(rows), offers_arrays_(offers_arrays)
    {
        // Holds columns x rows cells in row-major order: cell k is row k / columns, column k %
        // columns. SafeArrayCreateVector zero-fills it.
        cells_ = SafeArrayCreateVector(type, 0, ULONG(columns * rows));
    }
    // A second plane of another type, for blocks the host would not make.
    void add_plane(VARTYPE type) { extra_ = SafeArrayCreateVector(type, 0, ULONG(columns_ * rows_)), extra_type_ = type; }
    ~fake_pixel_block() override
    {
        SafeArrayDestroy(cells_);
        SafeArrayDestroy(extra_);
    }

    // Cell k (row-major) as a double, stored in the plane's type.
    void set(std::size_t k, double value)
    {
        // The value is first put into a VARIANT of the plane's type. Then the first size() bytes
        // of its union are copied, which works because every member starts at the union's first
        // byte.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = value;
        VARIANT typed;
        VariantInit(&typed);
        switch (type_) {
        case VT_R4: typed.vt = VT_R4; typed.fltVal = float(value); break;
        case VT_R8: typed = v; break;
        default:
            // Integral cells hold the value's wrapped bits, as GDAL would not.
            typed.vt = type_;
            // For example, 300 in a VT_UI1 plane is 0x12C; on a little-endian machine only the low
            // byte 0x2C is stored and reads back as 44.
            typed.llVal = static_cast<LONGLONG>(value);
        }
        // k must be below columns x rows; it is not checked against the array.
        std::memcpy(static_cast<char*>(cells_->pvData) + k * size(), &typed.llVal, size());
    }

    HRESULT get_plane_count(LONG* planes) override { return *planes = extra_ ? 2 : 1, S_OK; }
    HRESULT get_width(LONG* columns) override { return *columns = columns_, S_OK; }
    HRESULT get_height(LONG* rows) override { return *rows = rows_, S_OK; }
    // The plane argument is ignored, so both planes report plane 0's type.
    HRESULT get_pixel_type(LONG, LONG* type) override { return *type = pixel_type(), S_OK; }
    HRESULT get_value(LONG plane, LONG column, LONG row, VARIANT* value) override
    {
        ++value_reads;
        // The read is counted before the checks, so rejected calls count too. Any plane but 0, or
        // a cell outside the grid, gives E_INVALIDARG.
        if (plane != 0 || column < 0 || row < 0 || column >= columns_ || row >= rows_) return E_INVALIDARG;
        VariantInit(value);
        value->vt = type_;
        // For example, with 3 columns, row 1 column 2 is cell 5, at byte 5 x size().
        std::memcpy(&value->llVal, static_cast<char*>(cells_->pvData) + (std::size_t(row) * columns_ + column) * size(),
                    size());
        return S_OK;
    }
    HRESULT get_plane_array(LONG plane, VARIANT* array) override
    {
        // A block made without arrays forces the caller onto get_value.
        if (!offers_arrays_) return E_NOTIMPL;
        VariantInit(array);
        // VT_BYREF with pparray aimed at the member gives the caller the block's own array
        // pointer, not a copy. Any plane but 1 gives plane 0.
        array->vt = VT_BYREF | VT_ARRAY | (plane == 1 ? extra_type_ : type_);
        array->pparray = plane == 1 ? &extra_ : &cells_;
        return S_OK;
    }
    // NoData is accepted and dropped.
    HRESULT put_nodata(LONG, VARIANT) override { return S_OK; }
    // The cells of plane 0 as doubles.
    std::vector<double> cells() const
    {
        std::vector<double> out;
        for (LONG k = 0; k < columns_ * rows_; ++k) {
            VARIANT v;
            VariantInit(&v);
            v.vt = type_;
            std::memcpy(&v.llVal, static_cast<char*>(cells_->pvData) + k * size(), size());
            // Converts in place from the plane's type; the 44 stored for 300 in a VT_UI1 plane
            // comes back as 44.0.
            VariantChangeType(&v, &v, 0, VT_R8);
            out.push_back(v.dblVal);
        }
        return out;
    }

    int value_reads = 0;

private:
    // Gives the host pixel-type code for the plane's VARIANT type; any type not listed, VT_R8
    // included, gives 10.
    LONG pixel_type() const
    {
        switch (type_) {
        case VT_UI1: return 3;
        case VT_I1: return 4;
        case VT_UI2: return 5;
        case VT_I2: return 6;
        case VT_UI4: return 7;
        case VT_I4: return 8;
        case VT_R4: return 9;
        default: return 10;
        }
    }
    // Bytes per cell; every type not listed, such as VT_R4, VT_I4 and VT_UI4, takes 4.
    std::size_t size() const
    {
        switch (type_) {
        case VT_UI1: case VT_I1: return 1;
        case VT_UI2: case VT_I2: return 2;
        case VT_R8: return 8;
        default: return 4;
        }
    }

    VARTYPE type_;
    LONG columns_, rows_;
    bool offers_arrays_;
    SAFEARRAY* cells_;
    SAFEARRAY* extra_ = nullptr;
    VARTYPE extra_type_ = VT_EMPTY;
};

// A band with its NoData value and nothing else.
class fake_band final : public fake_com<stelmar::raster_band, stelmar::raster_props> {
public:
    HRESULT get_name(BSTR* name) override { return *name = copy_bstr(u"Band_1"), S_OK; }
    HRESULT get_band_number(LONG* n) override { return *n = 1, S_OK; }
    HRESULT get_representation(LONG* code) override { return *code = 1, S_OK; }
    HRESULT get_has_colormap(VARIANT_BOOL* has) override { return *has = VARIANT_FALSE, S_OK; }
    HRESULT get_has_statistics(VARIANT_BOOL* has) override { return *has = VARIANT_FALSE, S_OK; }
    HRESULT get_statistics(stelmar::band_statistics** out) override { return *out = nullptr, E_NOTIMPL; }
    HRESULT get_colormap(stelmar::colormap** out) override { return *out = nullptr, S_FALSE; }
    HRESULT get_height(LONG*) override { return E_NOTIMPL; }
    HRESULT put_height(LONG) override { return E_NOTIMPL; }
    HRESULT get_width(LONG*) override { return E_NOTIMPL; }
    HRESULT put_width(LONG) override { return E_NOTIMPL; }
    HRESULT get_spatial_reference(stelmar::spatial_reference**) override { return E_NOTIMPL; }
    HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    HRESULT get_extent(stelmar::envelope**) override { return E_NOTIMPL; }
    HRESULT put_extent(stelmar::envelope*) override { return E_NOTIMPL; }
    HRESULT get_pixel_type(LONG*) override { return E_NOTIMPL; }
    HRESULT put_pixel_type(LONG) override { return E_NOTIMPL; }
    // VariantCopy clears the destination first, so the caller must pass an initialised VARIANT.
    HRESULT get_nodata(VARIANT* value) override { return VariantCopy(value, &nodata); }
    HRESULT put_nodata(VARIANT value) override { return nodata.Copy(&value); }
    HRESULT get_cell_size(stelmar::point**) override { return E_NOTIMPL; }
    CComVariant nodata;
};

// create_pixel_block hands out whatever block the test put in next_block, or E_FAIL when there is
// none. read fills nothing; it only counts and returns read_answer. write only counts.
class fake_host_raster final
    : public fake_com<stelmar::raster, stelmar::raster_band_collection, stelmar::raster_edit> {
public:
    HRESULT get_resampling(LONG* code) override { return *code = 0, S_OK; }
    HRESULT put_resampling(LONG) override { return S_OK; }
    HRESULT create_pixel_block(stelmar::point*, stelmar::pixel_block** block) override
    {
        return hand_out(next_block, block, E_FAIL);
    }
    HRESULT read(stelmar::point*, stelmar::pixel_block*) override
    {
        ++reads;
        return read_answer;
    }

    HRESULT get_count(LONG* count) override { return *count = LONG(bands.size()), S_OK; }
    HRESULT get_item(LONG index, stelmar::raster_band** band) override
    {
        *band = nullptr;
        // Bounds are checked before give, so an out-of-range index leaves the out pointer null.
        if (index < 0 || std::size_t(index) >= bands.size()) return E_INVALIDARG;
        return give<stelmar::raster_band>(bands[std::size_t(index)], band);
    }
    HRESULT append(stelmar::raster_band*) override { return E_NOTIMPL; }
    HRESULT get_can_edit(VARIANT_BOOL* flag) override { return *flag = VARIANT_TRUE, S_OK; }
    HRESULT write(stelmar::point*, stelmar::pixel_block*) override { return ++writes, S_OK; }

    CComPtr<stelmar::pixel_block> next_block;
    HRESULT read_answer = S_OK;
    int reads = 0;
    int writes = 0;
    std::vector<fake_ptr<fake_band>> bands;
};

// Each mosaic-rule setter stores what it is given, so a test can read back what the code under
// test put. read does nothing and succeeds.
class fake_raster_function final : public fake_com<stelmar::raster_function, stelmar::mosaic_rule> {
public:
    HRESULT get_valid(VARIANT_BOOL* flag) override { return *flag = valid ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
    HRESULT read(stelmar::point*, stelmar::raster*, stelmar::pixel_block*) override { return S_OK; }
    // Name and description answer S_FALSE with null, as for a function that has neither.
    HRESULT get_name(BSTR* name) override { return *name = nullptr, S_FALSE; }
    HRESULT get_description(BSTR* text) override { return *text = nullptr, S_FALSE; }

    HRESULT get_method(LONG* v) override { return *v = method, S_OK; }
    HRESULT put_method(LONG v) override { return method = v, S_OK; }
    HRESULT get_operator(LONG* v) override { return *v = op, S_OK; }
    HRESULT put_operator(LONG v) override { return op = v, S_OK; }
    HRESULT get_lock_raster_ids(BSTR* v) override { return *v = copy_bstr(lock_ids), S_OK; }
    HRESULT put_lock_raster_ids(BSTR v) override
    {
        // A null BSTR is stored as empty text. SysStringLen keeps any embedded zero characters.
        lock_ids.assign(v ? v : u"", v ? SysStringLen(v) : 0);
        return S_OK;
    }
    HRESULT get_order_field(BSTR* v) override { return *v = copy_bstr(order_field), S_OK; }
    HRESULT put_order_field(BSTR v) override
    {
        order_field.assign(v ? v : u"", v ? SysStringLen(v) : 0);
        return S_OK;
    }
    HRESULT get_order_value(VARIANT* v) override { return VariantCopy(v, &order_value); }
    HRESULT put_order_value(VARIANT v) override { return order_value.Copy(&v); }
    HRESULT get_ascending(VARIANT_BOOL* v) override { return *v = ascending, S_OK; }
    HRESULT put_ascending(VARIANT_BOOL v) override { return ascending = v, S_OK; }

    bool valid = true;
    LONG method = 0;
    LONG op = 1;
    std::u16string lock_ids, order_field;
    CComVariant order_value;
    VARIANT_BOOL ascending = VARIANT_FALSE;
};

// The host's point class as block sizes and corners use it.
class fake_cell_pair final : public fake_com<stelmar::point> {
public:
    HRESULT get_x(double* v) override { return *v = x, S_OK; }
    HRESULT get_y(double* v) override { return *v = y, S_OK; }
    // Only x and y are kept; z and m answer E_NOTIMPL either way.
    HRESULT get_z(double*) override { return E_NOTIMPL; }
    HRESULT get_m(double*) override { return E_NOTIMPL; }
    HRESULT put_x(double v) override { return x = v, S_OK; }
    HRESULT put_y(double v) override { return y = v, S_OK; }
    HRESULT put_z(double) override { return E_NOTIMPL; }
    HRESULT put_m(double) override { return E_NOTIMPL; }
    HRESULT put_coords(double a, double b) override { return x = a, y = b, S_OK; }
    HRESULT query_coords(double* a, double* b) override { return *a = x, *b = y, S_OK; }
    double x = 0, y = 0;
};

// A COM apartment with the point class served by a double.
class raster_double_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM is started before the registration. While the fixture lives, creating the host point
        // class in this process gives a fake_cell_pair.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::point, points, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie_),
                  S_OK);
    }
    void TearDown() override
    {
        // Revoked before COM is shut down, the reverse of SetUp's order.
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }

    fake_ptr<fake_instance_factory<fake_cell_pair>> points = make<fake_instance_factory<fake_cell_pair>>();

private:
    DWORD cookie_ = 0;
};

// Holds a raster object of the library for a test.
struct raster_deleter {
    // The library's raster object is released through its own destroy with argument 1, not through
    // delete.
    void operator()(host_raster_object* raster) const { raster->destroy(1); }
};
using raster_holder = std::unique_ptr<host_raster_object, raster_deleter>;

} // namespace tess::testing

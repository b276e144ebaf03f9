// Test doubles of host geometries, a geometry factory and a spatial
// reference: they answer the interfaces a test switches on and log every call
// the builders make, so that tests see which calls came and in what order.
// They live on the test's stack; Release never deletes, and `references`
// tells whether the code under test gave back what it took.
#pragma once

#include "stelmar/geometry.h"
#include "stelmar/spatial_reference.h"
#include "winc/platform.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tess::testing {

class fake_reference final : public stelmar::spatial_reference {
public:
    // Release only counts down and never deletes, so the object can live on a test's stack.
    fake_reference(LONG code, std::u16string wkt) : code(code), wkt(std::move(wkt)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        // Only IUnknown and spatial_reference are answered. A reference is taken only on success.
        if (riid != IID_IUnknown && riid != winc::iid_of<stelmar::spatial_reference>()) return E_NOINTERFACE;
        *object = static_cast<stelmar::spatial_reference*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    HRESULT get_factory_code(LONG* out) override
    {
        // The C++ exception comes before `out` is written.
        if (throws) throw std::runtime_error("the host threw in get_factory_code");
        *out = code;
        return S_OK;
    }
    HRESULT get_text_length(LONG* length) override
    {
        *length = static_cast<LONG>(wkt.size());
        return S_OK;
    }
    HRESULT export_text(BSTR buffer, LONG length) override
    {
        // The buffer must hold the whole text. A terminator is written only when there is room
        // past it: with a 5-character text, length 5 gets no terminator and length 6 gets
        // buffer[5] = 0.
        if (length < static_cast<LONG>(wkt.size())) return E_INVALIDARG;
        std::copy(wkt.begin(), wkt.end(), buffer);
        if (length > static_cast<LONG>(wkt.size())) buffer[wkt.size()] = 0;
        return S_OK;
    }

    LONG code;
    std::u16string wkt;
    ULONG references = 0;
    // A host whose method throws a C++ exception rather than failing.
    bool throws = false;
};

class fake_geometry final : public stelmar::geometry,
                            public stelmar::z_aware,
                            public stelmar::m_aware,
                            public stelmar::point,
                            public stelmar::shape_buffer,
                            public stelmar::wkb_export,
                            public stelmar::segment_collection,
                            public stelmar::curve,
                            public stelmar::topological_operator {
public:
    explicit fake_geometry(LONG type = 1) : type(type) {}

    // Which roles the object answers besides the geometry interface.
    bool answers_geometry = true;
    // answers_awareness switches both z_aware and m_aware, and answers_curves switches both
    // segment_collection and curve.
    bool answers_point = true;
    bool answers_awareness = true;
    bool answers_shape_buffer = true;
    bool answers_wkb = true;
    bool answers_curves = true;
    bool answers_topology = true;

    LONG type;
    bool empty = false;
    double x = 1, y = 2, z = 3, m = 4;
    std::vector<BYTE> shape_bytes = {0x01, 0x02, 0x03};
    std::vector<BYTE> wkb_bytes = {0x01, 0x01, 0x00, 0x00, 0x00};
    HRESULT export_result = S_OK;
    bool non_linear = false;
    bool simple = true;
    // The logged calls in order, with their arguments as text.
    std::vector<std::string> calls;
    ULONG references = 0;
    // The call (as logged, or "get_is_empty") that throws a C++ exception, as
    // a host might, rather than failing.
    std::string throws_on;

    // IUnknown is always answered through the geometry base, even with answers_geometry false. Any
    // other interface depends on its flag. A reference is taken only when an interface is given.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid == IID_IUnknown) *object = static_cast<stelmar::geometry*>(this);
        else if (answers_geometry && riid == winc::iid_of<stelmar::geometry>()) *object = static_cast<stelmar::geometry*>(this);
        else if (answers_awareness && riid == winc::iid_of<stelmar::z_aware>()) *object = static_cast<stelmar::z_aware*>(this);
        else if (answers_awareness && riid == winc::iid_of<stelmar::m_aware>()) *object = static_cast<stelmar::m_aware*>(this);
        else if (answers_point && riid == winc::iid_of<stelmar::point>()) *object = static_cast<stelmar::point*>(this);
        else if (answers_shape_buffer && riid == winc::iid_of<stelmar::shape_buffer>()) *object = static_cast<stelmar::shape_buffer*>(this);
        else if (answers_wkb && riid == winc::iid_of<stelmar::wkb_export>()) *object = static_cast<stelmar::wkb_export*>(this);
        else if (answers_curves && riid == winc::iid_of<stelmar::segment_collection>()) *object = static_cast<stelmar::segment_collection*>(this);
        else if (answers_curves && riid == winc::iid_of<stelmar::curve>()) *object = static_cast<stelmar::curve*>(this);
        else if (answers_topology && riid == winc::iid_of<stelmar::topological_operator>()) *object = static_cast<stelmar::topological_operator*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    // geometry
    HRESULT get_geometry_type(LONG* out) override { *out = type; return S_OK; }
    HRESULT get_is_empty(VARIANT_BOOL* out) override
    {
        // Not logged, so it is checked for throwing on its own.
        throw_if("get_is_empty");
        *out = empty ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT set_empty() override { return log("set_empty"); }
    HRESULT put_spatial_reference(stelmar::spatial_reference* sr) override
    {
        // The pointer is stored without taking a reference, so the reference double's `references`
        // reflects only what the code under test holds.
        assigned = sr;
        return log("put_spatial_reference");
    }
    // Always reports no spatial reference, and succeeds.
    HRESULT get_spatial_reference(stelmar::spatial_reference** sr) override { *sr = nullptr; return S_OK; }
    HRESULT project(stelmar::spatial_reference* output) override
    {
        projected_into = output;
        return log("project");
    }
    stelmar::spatial_reference* assigned = nullptr;
    stelmar::spatial_reference* projected_into = nullptr;

    // z_aware, m_aware
    HRESULT get_z_aware(VARIANT_BOOL* out) override { *out = VARIANT_FALSE; return S_OK; }
    // The flag is logged as a number: VARIANT_TRUE logs "put_z_aware -1".
    HRESULT put_z_aware(VARIANT_BOOL aware) override { return log("put_z_aware " + std::to_string(aware)); }
    HRESULT get_m_aware(VARIANT_BOOL* out) override { *out = VARIANT_FALSE; return S_OK; }
    HRESULT put_m_aware(VARIANT_BOOL aware) override { return log("put_m_aware " + std::to_string(aware)); }

    // point
    HRESULT get_x(double* out) override { *out = x; return S_OK; }
    HRESULT get_y(double* out) override { *out = y; return S_OK; }
    // Only the z and m reads are logged; x, y and query_coords are not.
    HRESULT get_z(double* out) override { log("get_z"); *out = z; return S_OK; }
    HRESULT get_m(double* out) override { log("get_m"); *out = m; return S_OK; }
    HRESULT put_x(double) override { return E_NOTIMPL; }
    HRESULT put_y(double) override { return E_NOTIMPL; }
    HRESULT put_z(double) override { return E_NOTIMPL; }
    HRESULT put_m(double) override { return E_NOTIMPL; }
    HRESULT put_coords(double, double) override { return E_NOTIMPL; }
    HRESULT query_coords(double* qx, double* qy) override { *qx = x; *qy = y; return S_OK; }

    // shape_buffer
    HRESULT get_shape_buffer_size(LONG flags, LONG* count) override
    {
        log("shape_size " + std::to_string(flags));
        *count = static_cast<LONG>(shape_bytes.size());
        return S_OK;
    }
    HRESULT export_shape_buffer(LONG flags, LONG* count, BYTE* buffer) override
    {
        log("shape_export " + std::to_string(flags));
        return write_bytes(shape_bytes, count, buffer);
    }
    HRESULT import_shape_buffer(LONG, LONG, const BYTE*) override { return E_NOTIMPL; }

    // wkb_export
    HRESULT get_wkb_size(LONG* count) override
    {
        log("wkb_size");
        *count = static_cast<LONG>(wkb_bytes.size());
        return S_OK;
    }
    HRESULT export_wkb(LONG* count, BYTE* buffer) override
    {
        log("wkb_export");
        return write_bytes(wkb_bytes, count, buffer);
    }

    // segment_collection, curve
    HRESULT get_has_non_linear_segments(VARIANT_BOOL* out) override
    {
        *out = non_linear ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT densify(double length, double deviation) override
    {
        // Both arguments are truncated to whole numbers in the log: densify(2.7, 0.5) logs
        // "densify 2 0".
        return log("densify " + std::to_string(static_cast<int>(length)) + " " +
                   std::to_string(static_cast<int>(deviation)));
    }

    // topological_operator
    HRESULT get_is_simple(VARIANT_BOOL* out) override
    {
        log("is_simple");
        *out = simple ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT simplify() override { return log("simplify"); }

    // The geometry as a row value holds it.
    VARIANT as_value()
    {
        VARIANT v{};
        v.vt = VT_UNKNOWN;
        // The variant holds one reference taken here, which its holder must give back, for example
        // by VariantClear.
        v.punkVal = static_cast<stelmar::geometry*>(this);
        AddRef();
        return v;
    }

private:
    void throw_if(const std::string& call) const
    {
        // Matched by prefix: "shape" throws on both shape_size and shape_export. An empty
        // `throws_on` never throws.
        if (!throws_on.empty() && call.starts_with(throws_on)) throw std::runtime_error("the host threw in " + call);
    }
    HRESULT log(std::string call)
    {
        // The throw comes before the push, so a call that throws is not in `calls`.
        throw_if(call);
        calls.push_back(std::move(call));
        return S_OK;
    }
    HRESULT write_bytes(const std::vector<BYTE>& bytes, LONG* count, BYTE* buffer)
    {
        // A failing `export_result` is returned before the size check and before anything is
        // written.
        if (FAILED(export_result)) return export_result;
        // With three bytes, a count of 2 gives E_INVALIDARG. A count of 8 copies 3 bytes and sets
        // the count to 3.
        if (*count < static_cast<LONG>(bytes.size())) return E_INVALIDARG;
        std::copy(bytes.begin(), bytes.end(), buffer);
        *count = static_cast<LONG>(bytes.size());
        return S_OK;
    }
};

class fake_factory final : public stelmar::geometry_factory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != winc::iid_of<stelmar::geometry_factory>()) return E_NOINTERFACE;
        *object = static_cast<stelmar::geometry_factory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    HRESULT create_geometry(LONG type, stelmar::geometry** made) override
    {
        // Each request is recorded, including those that fail.
        requested.push_back(type);
        // Any result other than S_OK, S_FALSE included, gives no geometry unless `hand_out_anyway`
        // is set.
        if (result != S_OK && !hand_out_anyway) return result;
        // Every successful call hands out the same `product` with one new reference, so its
        // `references` counts the hand-outs not yet given back.
        product.AddRef();
        *made = &product;
        return result;
    }

    fake_geometry product;
    HRESULT result = S_OK;
    bool hand_out_anyway = false; // a result other than S_OK that still gives a geometry
    std::vector<LONG> requested;
    ULONG references = 0;
};

} // namespace tess::testing

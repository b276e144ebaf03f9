// The four geometry classes share everything but the point interface (point)
// and the curve interfaces (polyline, polygon); this template answers the
// interfaces all of them have from their geometry_core.
#pragma once

#include "com_object.h"
#include "geometry/canonical_shape.h"
#include "geometry/core_access.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"

#include <ogr_geometry.h>

namespace host {

// The object is itself its geometry_core, so every shared operation is called with *this.
// core_access lets Plexcore's code reach that core without a cross cast.
template <class Derived, class... Extra>
class geometry_object
    : public com_object<Derived, stelmar::geometry, stelmar::z_aware, stelmar::m_aware, stelmar::shape_buffer,
                        stelmar::wkb_export, stelmar::topological_operator, Extra..., core_access>,
      public geometry_core {
public:
    geometry_object(LONG type, std::unique_ptr<OGRGeometry> shape) : geometry_core(type, std::move(shape)) {}

    // Objects of the host thread's apartment (com_object.h); rows hand out
    // one per row.
    static constexpr bool apartment_counted = true;

    // Gives geometry_core the object's current COM reference count.
    ULONG references() const noexcept override { return this->reference_count(); }

    // core_access
    geometry_core& core() noexcept override { return *this; }

    // geometry
    HRESULT get_geometry_type(LONG* type) override
    {
        if (type == nullptr) return E_POINTER;
        *type = this->type();
        return S_OK;
    }
    HRESULT get_is_empty(VARIANT_BOOL* empty) override
    {
        if (empty == nullptr) return E_POINTER;
        *empty = is_empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT set_empty() override
    {
        // guarded_call turns an exception from make_empty into a failed HRESULT.
        return guarded_call([&] {
            make_empty();
            return S_OK;
        });
    }
    HRESULT put_spatial_reference(stelmar::spatial_reference* sr) override
    {
        set_reference(sr);
        return S_OK;
    }
    HRESULT get_spatial_reference(stelmar::spatial_reference** sr) override
    {
        // The caller receives its own reference, added here. A geometry with no spatial reference
        // gives null with S_OK.
        if (sr == nullptr) return E_POINTER;
        *sr = reference();
        if (*sr != nullptr) (*sr)->AddRef();
        return S_OK;
    }
    HRESULT project(stelmar::spatial_reference* output) override { return project_geometry(*this, output); }

    // z_aware, m_aware
    HRESULT get_z_aware(VARIANT_BOOL* aware) override { return read_flag(has_z(), aware); }
    // Changes only Z awareness and keeps the current M awareness; put_m_aware does the reverse.
    HRESULT put_z_aware(VARIANT_BOOL aware) override { return awareness(aware != VARIANT_FALSE, has_m()); }
    HRESULT get_m_aware(VARIANT_BOOL* aware) override { return read_flag(has_m(), aware); }
    HRESULT put_m_aware(VARIANT_BOOL aware) override { return awareness(has_z(), aware != VARIANT_FALSE); }

    // shape_buffer
    HRESULT get_shape_buffer_size(LONG flags, LONG* byte_count) override
    {
        return host::shape_buffer_size(*this, flags, byte_count);
    }
    HRESULT export_shape_buffer(LONG flags, LONG* byte_count, BYTE* buffer) override
    {
        return host::export_shape_buffer(*this, flags, byte_count, buffer);
    }
    HRESULT import_shape_buffer(LONG flags, LONG byte_count, const BYTE* buffer) override
    {
        return host::import_shape_buffer(*this, flags, byte_count, buffer);
    }

    // wkb_export
    HRESULT get_wkb_size(LONG* byte_count) override { return wkb_size(*this, byte_count); }
    HRESULT export_wkb(LONG* byte_count, BYTE* buffer) override { return host::export_wkb(*this, byte_count, buffer); }

    // topological_operator
    HRESULT get_is_simple(VARIANT_BOOL* simple) override { return is_simple(*this, simple); }
    HRESULT simplify() override { return host::simplify(*this); }

private:
    static HRESULT read_flag(bool value, VARIANT_BOOL* out)
    {
        if (out == nullptr) return E_POINTER;
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // change() is requested only when a flag actually differs, so a call that keeps both flags
    // leaves the shape untouched.
    HRESULT awareness(bool z, bool m)
    {
        return guarded_call([&] {
            if (z != has_z() || m != has_m()) set_awareness(change(), z, m);
            return S_OK;
        });
    }
};

// Polylines and polygons: the segment and curve interfaces on top.
template <class Derived>
class curved_geometry_object : public geometry_object<Derived, stelmar::segment_collection, stelmar::curve> {
public:
    using geometry_object<Derived, stelmar::segment_collection, stelmar::curve>::geometry_object;

    HRESULT get_has_non_linear_segments(VARIANT_BOOL* non_linear) override
    {
        // Only real arcs count, so a compound curve whose parts are all straight answers false.
        if (non_linear == nullptr) return E_POINTER;
        *non_linear = this->shape().hasCurveGeometry(TRUE) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Arcs are replaced by straight segments even when max_segment_length is 0 or negative;
    // max_deviation is passed on but not used.
    HRESULT densify(double max_segment_length, double max_deviation) override
    {
        return host::densify(*this, max_segment_length, max_deviation);
    }
};

// A new geometry object of the class of `type` (1 to 4) around `shape`,
// which is in that type's canonical form; E_INVALIDARG for other types.
HRESULT create_geometry_object(LONG type, std::unique_ptr<OGRGeometry> shape, REFIID riid, void** out);

} // namespace host

// The geometry value of a row: a host geometry of the field's type with the
// field's Z/M awareness and the layer's spatial reference. The geometry made
// for the previous row is refilled when nobody but this object holds it any
// more (the caller released its value); a geometry a caller still holds is
// never changed.
#pragma once

#include "datasets/fields_object.h"

#include "stelmar/geometry.h"

#include "winc/atl.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class OGRGeometry;

namespace host {

class geometry_core;

class row_geometry {
public:
    explicit row_geometry(const geometry_record& field) : field_(field) {}

    // VT_UNKNOWN holding the geometry, or VT_NULL for a null shape or one
    // the host has no geometry type for (collections, TINs). `reuse` false
    // always makes a new object.
    HRESULT put(std::unique_ptr<OGRGeometry> shape, bool reuse, VARIANT* out);
    // The same from a geometry that stays the caller's (null: VT_NULL).
    HRESULT put_copy(const OGRGeometry* shape, bool reuse, VARIANT* out);
    // The same from ISO or extended WKB; bytes that are no geometry fail.
    HRESULT put_wkb(const std::uint8_t* wkb, std::size_t size, bool reuse, VARIANT* out);

private:
    // The previous geometry when it is free to refill.
    geometry_core* reusable() const;
    // The previous point, free to refill; null when there is none.
    geometry_core* reusable_point() const;
    HRESULT hand_out_last(VARIANT* out);
    HRESULT hand_out_new(stelmar::geometry* shape, VARIANT* out);
    void refresh_reference(geometry_core& core) const;

    geometry_record field_;
    CComPtr<stelmar::geometry> last_;
    geometry_core* last_core_ = nullptr; // last_ seen as what it is, cast once

};

} // namespace host

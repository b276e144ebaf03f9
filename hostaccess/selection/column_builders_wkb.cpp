// Geometry columns as WKB.
#include "selection/geometry_column_builders.h"

#include "selection/column_record_ops.h"
#include "selection/empty_wkb.h"
#include "selection/geometry_bytes.h"
#include "selection/propvariant_makers.h"

#include <cstring>

namespace tess {

wkb_column_builder::wkb_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                                       stelmar::spatial_reference* output_sr, bool densify)
    : geometry_row_builder(std::move(name), kind, has_z, has_m, output_sr, densify)
{
}

bool wkb_column_builder::append(VARIANT& value)
{
    // If room cannot be made, append fails before the value is read.
    if (!make_row_room()) return false;
    PROPVARIANT row = pv_null();
    CComPtr<stelmar::geometry> shape = present_geometry(value);
    // Querying through a null shape gives a null wkb, so missing and empty geometries also take
    // the branch below.
    CComQIPtr<stelmar::wkb_export> wkb{static_cast<IUnknown*>(shape.p)};
    if (!wkb) {
        // Missing, empty, or nothing to export: the empty geometry of the kind.
        const std::span<const uint8_t> empty = empty_wkb_geometry(kind_);
        // Kinds outside 5 to 8 have no empty WKB and keep the VT_NULL row.
        if (!empty.empty()) {
            auto* bytes = static_cast<uint8_t*>(CoTaskMemAlloc(empty.size()));
            // An allocation failure returns false without pushing anything.
            if (!bytes) return false;
            std::memcpy(bytes, empty.data(), empty.size());
            row = pv_vector(bytes, static_cast<ULONG>(empty.size()));
        }
        push(row);
        return true;
    }

    const bool lines_or_areas = kind_ == column_kind::polyline || kind_ == column_kind::polygon;
    // Densifying happens before projection and only for polylines or polygons that report
    // non-linear segments.
    if (lines_or_areas && densify_) {
        VARIANT_BOOL curved = VARIANT_FALSE;
        CComQIPtr<stelmar::segment_collection> segments{static_cast<IUnknown*>(shape.p)};
        if (segments && SUCCEEDED(segments->get_has_non_linear_segments(&curved)) && curved) {
            if (CComQIPtr<stelmar::curve> curve{static_cast<IUnknown*>(shape.p)}) curve->densify(-1, 0);
        }
    }
    project(shape);
    if (lines_or_areas) {
        // WKB readers expect valid geometries; the host's own may not be.
        if (CComQIPtr<stelmar::topological_operator> topology{static_cast<IUnknown*>(shape.p)}) {
            // Only a geometry the host reports as simple is left alone.
            VARIANT_BOOL simple = VARIANT_FALSE;
            // If this query fails, simple stays VARIANT_FALSE and the geometry is simplified
            // anyway.
            topology->get_is_simple(&simple);
            if (!simple) topology->simplify();
        }
    }
    const exported_bytes bytes = export_bytes([&](LONG* size) { return wkb->get_wkb_size(size); },
                                              [&](LONG* size, BYTE* out) { return wkb->export_wkb(size, out); });
    // Running out of memory fails the append, while any other export failure pushes a VT_NULL row.
    if (bytes.out_of_memory) return false;
    push(bytes.row);
    return true;
}

column_record* wkb_column_builder::finish()
{
    column_record_ptr record(make_column_record(name_, kind_, take_rows(), PROPVARIANT{}));
    add_attributes(*record);
    return record.release();
}

} // namespace tess

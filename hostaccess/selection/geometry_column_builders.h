// Builders of geometry columns, one per output encoding: point coordinates,
// host shape buffers, WKB and JSON text. Each takes the row's geometry from
// the interface pointer in the value; a missing geometry, or one the host
// reports as empty, gives the builder's missing value.
#pragma once

#include "selection/column_builder.h"

#include "stelmar/geometry.h"
#include "stelmar/json.h"
#include "stelmar/property_set.h"
#include "stelmar/spatial_reference.h"
#include "winc/atl.h"
#include "winc/propvariant.h"

namespace tess {

// The common part: Z/M flags of the field, densify, and the output spatial
// reference that geometries are projected into and that the record reports
// in its attributes ("WKT", "WKID"); none leaves geometries as they are.
class geometry_column_builder : public column_builder {
public:
    geometry_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                            stelmar::spatial_reference* output_sr, bool densify);

    bool has_z() const noexcept { return has_z_; }
    bool has_m() const noexcept { return has_m_; }
    bool densify() const noexcept { return densify_; }

protected:
    // The row's geometry when it is present and not empty, else null. Only
    // interface-pointer values can hold one. What a host method throws goes
    // on to the selection's boundary, as from every other host call.
    static CComPtr<stelmar::geometry> present_geometry(const VARIANT& value);
    // Into the output spatial reference, when there is one. A geometry that
    // cannot be projected stays as it is.
    void project(stelmar::geometry* shape) const;
    // Fills attr_values and attr_names of a record this builder made.
    void add_attributes(column_record& record) const;

    bool has_z_;
    bool has_m_;
    bool densify_;
    CComPtr<stelmar::spatial_reference> output_sr_;
};

// Kind 5 in coordinates: a double vector per coordinate, x, y, then z and m
// as the field has them. Missing and empty points are NaN in every vector.
class point_column_builder final : public geometry_column_builder {
public:
    point_column_builder(wide_string name, bool has_z, bool has_m, stelmar::spatial_reference* output_sr);
    ~point_column_builder() override;
    bool append(VARIANT& value) override;
    column_record* finish() override;

private:
    bool grow_buffers(size_t capacity) noexcept override;
    double* x_ = nullptr;
    double* y_ = nullptr;
    double* z_ = nullptr;
    double* m_ = nullptr;
};

// The builders whose rows are PROPVARIANTs (a byte vector, a text or VT_NULL).
class geometry_row_builder : public geometry_column_builder {
public:
    ~geometry_row_builder() override;

protected:
    using geometry_column_builder::geometry_column_builder;
    bool grow_buffers(size_t capacity) noexcept final { return grow_rows(rows_, capacity); }
    // Makes room for one row; false when the rows cannot grow.
    bool make_row_room() noexcept { return make_room(); }
    // Appends a row into the room made; the column owns it from then on.
    void push(const PROPVARIANT& row) noexcept { rows_[count_++] = row; }
    // The rows as VT_VECTOR|VT_VARIANT; the builder forgets them.
    PROPVARIANT take_rows() noexcept;

    PROPVARIANT* rows_ = nullptr;
};

// Kinds 5 to 8 as host shape buffers (geometry format 0 for all but points):
// VT_VECTOR|VT_UI1 per row, exported densified or exact as densify says.
// Missing, empty and unexportable geometries are VT_NULL.
class shape_buffer_column_builder final : public geometry_row_builder {
public:
    shape_buffer_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                                stelmar::spatial_reference* output_sr, bool densify);
    bool append(VARIANT& value) override;
    column_record* finish() override;
};

// Kinds 5 to 8 as WKB. Missing and empty geometries get the empty WKB of the
// column's kind; curves are densified when asked, and polylines and polygons
// that the host does not report as simple are simplified before export.
class wkb_column_builder final : public geometry_row_builder {
public:
    wkb_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                       stelmar::spatial_reference* output_sr, bool densify);
    bool append(VARIANT& value) override;
    column_record* finish() override;
};

// Kinds 5 to 8 as the host's JSON text, with or without the spatial reference
// member. The JSON writer and its property set are made for the first row and
// kept for the rest. Each row's text is the edition's (json_geometry_row).
class json_column_builder final : public geometry_row_builder {
public:
    json_column_builder(wide_string name, int32_t kind, bool has_z, bool has_m,
                        stelmar::spatial_reference* output_sr, bool densify, bool with_sr);
    bool append(VARIANT& value) override;
    column_record* finish() override;

    bool with_sr() const noexcept { return with_sr_; }

private:
    friend PROPVARIANT geometry_to_json(json_column_builder& builder, stelmar::geometry* shape);

    bool with_sr_;
    CComPtr<stelmar::json_writer> writer_;
    CComPtr<stelmar::property_set> properties_;
};

// The row of a present, projected geometry: its JSON text where the host can
// write JSON, else VT_NULL.
PROPVARIANT json_geometry_row(json_column_builder& builder, stelmar::geometry* shape);

// One geometry as VT_LPSTR JSON text; VT_NULL when the host cannot write it,
// VT_EMPTY when the property set cannot be made. A host method that throws
// ends the selection through its boundary. Only where the host has JSON.
PROPVARIANT geometry_to_json(json_column_builder& builder, stelmar::geometry* shape);

} // namespace tess

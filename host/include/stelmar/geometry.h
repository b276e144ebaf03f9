// Geometries: point, multipoint, polyline and polygon objects and the roles
// they answer, and the factory that makes them by type code.
//
// Which object answers which interface:
//   point       geometry z_aware m_aware point shape_buffer wkb_export topological_operator
//   multipoint  geometry z_aware m_aware       shape_buffer wkb_export topological_operator
//   polyline    geometry z_aware m_aware       shape_buffer wkb_export topological_operator
//               segment_collection curve
//   polygon     as polyline
//   geometry_factory   geometry_factory only
// Anything else is E_NOINTERFACE.
//
// A new geometry is empty and neither Z- nor M-aware; it has no spatial
// reference. Failing methods leave their out-arguments untouched and a text in
// the thread's error object.
#pragma once

#include "stelmar/fields.h" // geometry_type: the codes of geometries

#include "winc/unknown.h"

namespace stelmar {

struct spatial_reference;

struct geometry : IUnknown {
    WINC_IID("2269306A-0C04-4342-89C4-EB8951163B81");
    // One of geometry_type::point to polygon (1 to 4).
    virtual HRESULT get_geometry_type(LONG* type) = 0;
    // VARIANT_TRUE when the geometry has no coordinates.
    virtual HRESULT get_is_empty(VARIANT_BOOL* empty) = 0;
    // Drops every coordinate; Z/M awareness and spatial reference stay.
    virtual HRESULT set_empty() = 0;
    // Assigns (does not project): the coordinates are taken to be in `sr`.
    // Null removes the reference.
    virtual HRESULT put_spatial_reference(spatial_reference* sr) = 0;
    // S_OK with null when the geometry has none.
    virtual HRESULT get_spatial_reference(spatial_reference** sr) = 0;
    // Transforms the coordinates in place from the geometry's own reference
    // into `output`, which then becomes the geometry's reference. A geometry
    // without a reference, or an empty one, only takes `output` on. A failed
    // transformation leaves the geometry as it was. Null `output`: E_POINTER.
    virtual HRESULT project(spatial_reference* output) = 0;
};

struct z_aware : IUnknown {
    WINC_IID("4328DAED-7EA4-4458-8FC8-92B62218A94F");
    virtual HRESULT get_z_aware(VARIANT_BOOL* aware) = 0;
    // Turning it on gives existing vertices z NaN; off drops the z values.
    virtual HRESULT put_z_aware(VARIANT_BOOL aware) = 0;
};

struct m_aware : IUnknown {
    WINC_IID("7D4C3CF1-53C5-4DF6-9733-00FF30618833");
    virtual HRESULT get_m_aware(VARIANT_BOOL* aware) = 0;
    // Turning it on gives existing vertices m NaN; off drops the m values.
    virtual HRESULT put_m_aware(VARIANT_BOOL aware) = 0;
};

// A point is empty while x or y is NaN: an empty point reads NaN for both,
// and putting x alone into an empty point leaves it empty until y is put (z
// and m read NaN until put). z of a point that is not Z-aware and m of one
// that is not M-aware read NaN. Putting z on a point that is not Z-aware (m:
// not M-aware) is E_UNEXPECTED and changes nothing.
struct point : IUnknown {
    WINC_IID("930FE6DD-82BB-4F6F-940B-24CE8B250841");
    virtual HRESULT get_x(double* x) = 0;
    virtual HRESULT get_y(double* y) = 0;
    virtual HRESULT get_z(double* z) = 0;
    virtual HRESULT get_m(double* m) = 0;
    virtual HRESULT put_x(double x) = 0;
    virtual HRESULT put_y(double y) = 0;
    virtual HRESULT put_z(double z) = 0;
    virtual HRESULT put_m(double m) = 0;
    virtual HRESULT put_coords(double x, double y) = 0;
    virtual HRESULT query_coords(double* x, double* y) = 0;
};

// Bits of the shape-buffer flags (the record layout is in
// host/README-geometry.md, "Shape buffer"). Unknown bits, or densify together
// with keep_curves, are E_INVALIDARG.
namespace shape_buffer_flags {
// Records are little-endian; the bit says the caller expects that order and
// is accepted with or without it.
inline constexpr LONG little_endian = 1;
// Import: the geometry keeps its own Z/M awareness (values the record lacks
// become NaN, values the geometry is not aware of are dropped); without it
// the awareness is taken from the record.
inline constexpr LONG keep_awareness = 2;
// Export: curves are replaced by linear segments (densified output).
inline constexpr LONG densify = 4;
// Export: missing z and m are written as NaN; without it as 0 (z) and as
// -1e39 (m, the "no data" value; import reads any m below -1e38 as NaN).
inline constexpr LONG true_nans = 64;
// Export: curves are kept as curve segments (exact output). This is also what
// happens when neither densify nor keep_curves is set.
inline constexpr LONG keep_curves = 1024;
} // namespace shape_buffer_flags

struct shape_buffer : IUnknown {
    WINC_IID("3BFA0AD0-24F2-4DDE-986A-E700EFBD8A71");
    // The number of bytes export_shape_buffer writes with the same flags.
    virtual HRESULT get_shape_buffer_size(LONG flags, LONG* byte_count) = 0;
    // *byte_count in: the room in `buffer`; out: the bytes written. Too little
    // room: E_INVALIDARG, nothing written.
    virtual HRESULT export_shape_buffer(LONG flags, LONG* byte_count, BYTE* buffer) = 0;
    // Replaces the geometry by the record's. A record of another geometry type
    // (a null-shape record, type 0, gives an empty geometry of any type), a
    // truncated or inconsistent record: E_INVALIDARG, geometry unchanged.
    // The spatial reference stays.
    virtual HRESULT import_shape_buffer(LONG flags, LONG byte_count, const BYTE* buffer) = 0;
};

// ISO WKB, little-endian, with ISO Z/M type codes. A point is a Point (an
// empty one has NaN coordinates), a multipoint a MultiPoint; a polyline of one
// part a LineString (CompoundCurve when it has curves), else a MultiLineString
// (MultiCurve); a polygon of one outer ring with its holes a Polygon
// (CurvePolygon), else a MultiPolygon (MultiSurface). Empty polylines and
// polygons are an empty LineString / Polygon.
struct wkb_export : IUnknown {
    WINC_IID("C7F22B07-0432-41D9-B962-01D6AF13186E");
    virtual HRESULT get_wkb_size(LONG* byte_count) = 0;
    // *byte_count in: the room in `buffer`; out: the bytes written. Too little
    // room: E_INVALIDARG, nothing written.
    virtual HRESULT export_wkb(LONG* byte_count, BYTE* buffer) = 0;
};

struct segment_collection : IUnknown {
    WINC_IID("FD6800C4-ECD7-4172-83CD-8E10B2508F46");
    // VARIANT_TRUE when some segment is a curve (a circular arc).
    virtual HRESULT get_has_non_linear_segments(VARIANT_BOOL* non_linear) = 0;
};

struct curve : IUnknown {
    WINC_IID("A6EA732F-6115-41B9-BC8B-27251692683D");
    // Replaces curves by linear segments (4 degrees of arc per segment), then,
    // when max_segment_length > 0, splits every segment longer than that.
    // max_deviation is accepted and not used; callers pass (-1, 0).
    virtual HRESULT densify(double max_segment_length, double max_deviation) = 0;
};

// Simple, for this host: a point always; a multipoint without two equal
// points; a polyline that does not cross or touch itself (GEOS); a polygon
// that is valid (GEOS). simplify leaves a simple geometry as it is and makes
// the others simple: a multipoint loses its repeated points, a polyline its
// repeated vertices and degenerate parts (a polyline that crosses itself stays
// so), a polygon is made valid (parts that are not areas are dropped; m values
// become NaN).
struct topological_operator : IUnknown {
    WINC_IID("858EA2B9-8850-4ADF-B3C4-3FAF0EC4158B");
    virtual HRESULT get_is_simple(VARIANT_BOOL* simple) = 0;
    virtual HRESULT simplify() = 0;
};

struct geometry_factory : IUnknown {
    WINC_IID("7F0D9509-1C40-4273-837B-6CD288FA51B6");
    // A new empty geometry of a geometry_type code 1 to 4; other codes:
    // E_NOTIMPL with nothing made.
    virtual HRESULT create_geometry(LONG type, geometry** made) = 0;
};

} // namespace stelmar

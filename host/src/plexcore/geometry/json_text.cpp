/*
 * Builds the host's JSON text of a geometry. The shape is densified unless curves are asked for,
 * turned into a flat record of coordinate arrays, parts and arcs, and written out. A point gets
 * x/y members, a multipoint gets "points", and a polyline or polygon gets paths or rings, with arc
 * objects when arcs remain. The spatial reference follows, as a well-known ID or as WKT. Numbers
 * use to_chars, non-finite values become null, and strings are UTF-8 with control characters
 * escaped.
 */
#include "geometry/json_text.h"

#include "geometry/canonical_shape.h"
#include "geometry/record_conversion.h"

#include "winc/text.h"

#include <ogr_geometry.h>

#include <charconv>
#include <cmath>

namespace host {
namespace {

// Shortest text that reads back as the same double; JSON has no NaN.
void number(double v, std::string& out)
{
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buffer[32];
    // The shortest round-trip form of any double fits in 32 characters; for example, 0.1 is
    // written as 0.1.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

void coordinates(const shape::record& r, std::size_t i, std::string& out)
{
    out += '[';
    number(r.x[i], out);
    out += ',';
    number(r.y[i], out);
    // Z and then M are appended only when the record is aware of them, giving [1,2,5] for a
    // Z-aware vertex.
    if (r.has_z) {
        out += ',';
        number(r.z[i], out);
    }
    if (r.has_m) {
        out += ',';
        number(r.m[i], out);
    }
    out += ']';
}

void arc_point(const shape::record& r, const shape::arc& a, std::string& out)
{
    out += '[';
    number(a.x, out);
    out += ',';
    number(a.y, out);
    if (r.has_z) {
        out += ',';
        number(a.z, out);
    }
    if (r.has_m) {
        out += ',';
        number(a.m, out);
    }
    out += ']';
}

void awareness(const shape::record& r, std::string& out)
{
    if (r.has_z) out += "\"hasZ\":true,";
    if (r.has_m) out += "\"hasM\":true,";
}

// "paths"/"rings": one array of vertices per part. With arcs, the vertex
// that ends an arc is written {"c":[end, interior]}.
void parts(const shape::record& r, const char* name, std::string& out)
{
    out += '"';
    out += name;
    out += "\":[";
    // One iterator walks the arcs across all parts and advances only on a match, so arcs must be
    // listed in rising start order with global vertex indices.
    auto arc = r.arcs.begin();
    for (std::size_t p = 0; p < r.parts.size(); ++p) {
        if (p > 0) out += ',';
        out += '[';
        for (std::size_t i = r.part_begin(p); i < r.part_end(p); ++i) {
            if (i > r.part_begin(p)) out += ',';
            // An arc that starts at vertex k ends at vertex k+1; for example, an arc with start 3
            // turns vertex 4 into {"c":[[x4,y4],[ax,ay]]}.
            if (arc != r.arcs.end() && std::size_t(arc->start) + 1 == i) {
                out += "{\"c\":[";
                coordinates(r, i, out);
                out += ',';
                arc_point(r, *arc, out);
                out += "]}";
                ++arc;
            } else {
                coordinates(r, i, out);
            }
        }
        out += ']';
    }
    out += ']';
}

void spatial_reference_member(stelmar::spatial_reference* sr, std::string& out)
{
    LONG code = 0;
    // A positive factory code wins and gives {"wkid":code}; otherwise WKT is written if it
    // exports, and if neither works the member is left out.
    if (SUCCEEDED(sr->get_factory_code(&code)) && code > 0) {
        out += ",\"spatialReference\":{\"wkid\":";
        out += std::to_string(code);
        out += '}';
        return;
    }
    LONG length = 0;
    if (FAILED(sr->get_text_length(&length)) || length <= 0) return;
    // The BSTR is allocated with the reported length, and export_text fills it.
    CComBSTR text{int(length)};
    if (text.m_str == nullptr || FAILED(sr->export_text(text, length))) return;
    out += ",\"spatialReference\":{\"wkt\":";
    // The view stops at the first null character, not at the BSTR's allocated length.
    append_json_string(std::u16string_view(text.m_str), out);
    out += '}';
}

} // namespace

void append_json_string(std::u16string_view text, std::string& out)
{
    const std::string utf8 = winc::utf16_to_utf8(text);
    out += '"';
    // Escaping byte by byte is enough, because every UTF-8 lead and continuation byte is 0x80 or
    // above and passes through unchanged.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void append_geometry_json(const geometry_core& g, const json_options& options, std::string& out)
{
    std::unique_ptr<OGRGeometry> linear;
    // If linear_shape returns null, the stored shape is written as it is.
    if (!options.write_curves) linear = linear_shape(g.type(), g.shape());
    const shape::record r = record_of(g.type(), linear ? *linear : g.shape());
    out += '{';
    switch (r.type) {
    case shape::kind::point: {
        out += "\"x\":";
        number(r.x[0], out);
        out += ",\"y\":";
        number(r.y[0], out);
        if (r.has_z) {
            out += ",\"z\":";
            number(r.z[0], out);
        }
        if (r.has_m) {
            out += ",\"m\":";
            number(r.m[0], out);
        }
        break;
    }
    case shape::kind::multipoint:
        awareness(r, out);
        out += "\"points\":[";
        for (std::size_t i = 0; i < r.vertex_count(); ++i) {
            if (i > 0) out += ',';
            coordinates(r, i, out);
        }
        out += ']';
        break;
    case shape::kind::polyline:
        awareness(r, out);
        parts(r, r.arcs.empty() ? "paths" : "curvePaths", out);
        break;
    case shape::kind::polygon:
        awareness(r, out);
        parts(r, r.arcs.empty() ? "rings" : "curveRings", out);
        break;
    // A null record writes an object with no members, apart from a spatial reference if one is
    // written.
    case shape::kind::null: break;
    }
    if (options.with_spatial_reference && g.reference() != nullptr) spatial_reference_member(g.reference(), out);
    out += '}';
}

} // namespace host

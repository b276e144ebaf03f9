// The byte layout of a shape buffer (host/README-geometry.md, "Shape buffer"). Every
// number is little-endian and unaligned: int32 counts and type code, IEEE
// doubles for coordinates.
#include "geometry/shape_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace host::shape {
namespace {

// The record is defined little-endian; the host only runs on such machines,
// so values are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// Marks absent values: an empty point's x and y, the bounds of an all-NaN range, and M values read
// below no_data_m_limit.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Only these kinds carry a part count, part starts and arcs.
bool has_parts(kind k) { return k == kind::polyline || k == kind::polygon; }

std::size_t arc_size(const record& shape)
{
    // An int32 start vertex and an int32 curve type, then x and y, then z and m only when present:
    // 24 to 40 bytes.
    return 4 + 4 + 16 + (shape.has_z ? 8 : 0) + (shape.has_m ? 8 : 0);
}

// Writes without bounds checks; the span must hold encoded_size bytes.
class writer {
public:
    explicit writer(std::span<std::byte> out) : at_(out.data()) {}
    void i32(int32_t v) { put(&v, 4); }
    void u32(uint32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }

private:
    void put(const void* v, std::size_t n)
    {
        std::memcpy(at_, v, n);
        at_ += n;
    }
    std::byte* at_;
};

// Reads without checking bounds itself; decode calls has() for a whole section before reading it.
class reader {
public:
    explicit reader(std::span<const std::byte> in) : in_(in) {}
    // n is 64-bit, so a count times an entry size can be checked without wrapping.
    bool has(uint64_t n) const { return n <= in_.size() - at_; }
    std::size_t left() const { return in_.size() - at_; }
    int32_t i32() { return get<int32_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    double f64() { return get<double>(); }

private:
    template <class T>
    T get()
    {
        T v;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    std::span<const std::byte> in_;
    std::size_t at_ = 0;
};

// Without true_nans, a NaN Z is written as 0 and a NaN M as no_data_m. read_m turns -1e39 back
// into NaN because it lies below no_data_m_limit, but a written Z of 0 stays 0.
double written_z(double z, const encode_options& o) { return std::isnan(z) && !o.true_nans ? 0.0 : z; }
double written_m(double m, const encode_options& o)
{
    return std::isnan(m) && !o.true_nans ? no_data_m : m;
}
double read_m(double m) { return m < no_data_m_limit ? nan : m; }

// The range is the min and max of the values as written, with NaNs skipped; all-NaN gives NaN,
// NaN. With true_nans off, NaN M values become no_data_m and so count toward the low bound.
void write_range(writer& w, const std::vector<double>& values, double (*as_written)(double, const encode_options&),
                 const encode_options& o)
{
    double low = nan, high = nan;
    for (double v : values) {
        v = as_written(v, o);
        if (std::isnan(v)) continue;
        if (std::isnan(low) || v < low) low = v;
        if (std::isnan(high) || v > high) high = v;
    }
    w.f64(low);
    w.f64(high);
    for (double v : values) w.f64(as_written(v, o));
}

// The low byte holds the basic kind and the top three bits flag Z, M and arcs; a null shape is
// always code 0 whatever its flags.
uint32_t type_code(const record& shape)
{
    if (shape.type == kind::null) return 0;
    uint32_t code = uint32_t(shape.type);
    if (shape.has_z) code |= has_z_bit;
    if (shape.has_m) code |= has_m_bit;
    if (!shape.arcs.empty()) code |= has_curves_bit;
    return code;
}

} // namespace

// Must match encode byte for byte. A polygon with one 5-vertex ring and no Z, M or arcs takes 4 +
// 32 + 8 + 4 + 5 × 16 = 128 bytes.
std::size_t encoded_size(const record& shape)
{
    const std::size_t n = shape.vertex_count();
    const std::size_t per_vertex = 16 + (shape.has_z ? 8 : 0) + (shape.has_m ? 8 : 0);
    const std::size_t ranges = (shape.has_z ? 16 : 0) + (shape.has_m ? 16 : 0);
    switch (shape.type) {
    case kind::null: return 4;
    case kind::point: return 4 + per_vertex;
    // Multipoints have a box and a point count, but no part count or part starts.
    case kind::multipoint: return 4 + 32 + 4 + ranges + n * per_vertex;
    case kind::polyline:
    case kind::polygon:
        return 4 + 32 + 8 + 4 * shape.parts.size() + ranges + n * per_vertex +
               (shape.arcs.empty() ? 0 : 4 + shape.arcs.size() * arc_size(shape));
    }
    return 4;
}

void encode(const record& shape, const encode_options& options, std::span<std::byte> out)
{
    writer w(out);
    // The order is: type code, box, counts, part starts, x/y pairs, Z range and values, M range
    // and values, then the arc count and arcs. Points write only their coordinates.
    w.u32(type_code(shape));
    if (shape.type == kind::null) return;
    if (shape.type == kind::point) {
        // An empty point is written with NaN coordinates.
        w.f64(shape.x.empty() ? nan : shape.x[0]);
        w.f64(shape.y.empty() ? nan : shape.y[0]);
        if (shape.has_z) w.f64(written_z(shape.z.empty() ? nan : shape.z[0], options));
        if (shape.has_m) w.f64(written_m(shape.m.empty() ? nan : shape.m[0], options));
        return;
    }
    w.f64(shape.xmin);
    w.f64(shape.ymin);
    w.f64(shape.xmax);
    w.f64(shape.ymax);
    if (has_parts(shape.type)) w.i32(int32_t(shape.parts.size()));
    w.i32(int32_t(shape.vertex_count()));
    if (has_parts(shape.type))
        for (int32_t start : shape.parts) w.i32(start);
    for (std::size_t i = 0; i < shape.vertex_count(); ++i) {
        w.f64(shape.x[i]);
        w.f64(shape.y[i]);
    }
    if (shape.has_z) write_range(w, shape.z, written_z, options);
    if (shape.has_m) write_range(w, shape.m, written_m, options);
    if (shape.arcs.empty()) return;
    w.i32(int32_t(shape.arcs.size()));
    for (const arc& a : shape.arcs) {
        w.i32(a.start);
        // Curve type 1, a circular arc through one interior point, is the only type written and
        // the only one decode accepts.
        w.i32(1);
        w.f64(a.x);
        w.f64(a.y);
        if (shape.has_z) w.f64(written_z(a.z, options));
        if (shape.has_m) w.f64(written_m(a.m, options));
    }
}

std::variant<record, std::string> decode(std::span<const std::byte> bytes)
{
    reader r(bytes);
    if (!r.has(4)) return std::string("a shape buffer holds at least its 4-byte type code");
    const uint32_t code = r.u32();
    record shape;
    // Rejecting unknown bits and unknown basic codes here means kind(basic) below always holds one
    // of the enum's values.
    const uint32_t basic = code & 0xFFu;
    if ((code & ~(0xFFu | has_z_bit | has_m_bit | has_curves_bit)) != 0 ||
        (basic != 0 && basic != 1 && basic != 3 && basic != 5 && basic != 8))
        return "unknown shape type code " + std::to_string(code);
    shape.type = kind(basic);
    shape.has_z = (code & has_z_bit) != 0;
    shape.has_m = (code & has_m_bit) != 0;
    const bool curves = (code & has_curves_bit) != 0;
    // A null shape must be exactly code 0; the final length check then refuses any bytes after it.
    if (shape.type == kind::null && code != 0) return "a null shape has no Z, M or curve bits";
    if (curves && !has_parts(shape.type)) return "only polylines and polygons have curves";
    const uint64_t per_vertex = 16 + (shape.has_z ? 8 : 0) + (shape.has_m ? 8 : 0);
    const char* truncated = "the shape buffer is shorter than its counts say";

    if (shape.type == kind::point) {
        // A point's length is fixed by its flags: 16, 24 or 32 bytes after the code.
        if (r.left() != per_vertex) return std::string("a point record has the wrong length");
        shape.x.push_back(r.f64());
        shape.y.push_back(r.f64());
        if (shape.has_z) shape.z.push_back(r.f64());
        if (shape.has_m) shape.m.push_back(read_m(r.f64()));
        return shape;
    }
    if (shape.type != kind::null) {
        // The box and point count, plus a part count for polylines and polygons.
        if (!r.has(32 + (has_parts(shape.type) ? 8 : 4))) return std::string(truncated);
        shape.xmin = r.f64();
        shape.ymin = r.f64();
        shape.xmax = r.f64();
        shape.ymax = r.f64();
        const int32_t part_count = has_parts(shape.type) ? r.i32() : 0;
        const int32_t vertex_count = r.i32();
        if (part_count < 0 || vertex_count < 0) return std::string("negative part or point count");
        const uint64_t ranges = (shape.has_z ? 16 : 0) + (shape.has_m ? 16 : 0);
        // Part starts, Z and M ranges and all coordinates are checked in one go. Even 2^31 - 1
        // vertices times 32 bytes fits in 64 bits.
        if (!r.has(4 * uint64_t(part_count) + ranges + per_vertex * uint64_t(vertex_count)))
            return std::string(truncated);
        if ((part_count == 0) != (vertex_count == 0) && has_parts(shape.type))
            return std::string("points without parts, or parts without points");
        shape.parts.resize(std::size_t(part_count));
        for (int32_t i = 0; i < part_count; ++i) {
            const int32_t start = r.i32();
            const int32_t previous = i == 0 ? -1 : shape.parts[std::size_t(i - 1)];
            // Starts must begin at 0, rise strictly and stay below the point count, so every part
            // holds a vertex; starts 0, 4, 4 fail at part 2.
            if ((i == 0 && start != 0) || start <= previous || start >= vertex_count)
                return "part " + std::to_string(i) + " starts at a wrong point index";
            shape.parts[std::size_t(i)] = start;
        }
        const std::size_t n = std::size_t(vertex_count);
        shape.x.resize(n);
        shape.y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            shape.x[i] = r.f64();
            shape.y[i] = r.f64();
        }
        // Every polygon ring must end on its first vertex, in x and y only; shape_of relies on
        // this when it adds rings.
        if (shape.type == kind::polygon)
            for (std::size_t i = 0; i < shape.parts.size(); ++i) {
                const std::size_t first = shape.part_begin(i), last = shape.part_end(i) - 1;
                if (shape.x[first] != shape.x[last] || shape.y[first] != shape.y[last])
                    return "ring " + std::to_string(i) + " is not closed";
            }
        if (shape.has_z) {
            // The stored range is read and skipped, not compared with the values.
            r.f64();
            r.f64();
            shape.z.resize(n);
            for (double& z : shape.z) z = r.f64();
        }
        if (shape.has_m) {
            r.f64();
            r.f64();
            shape.m.resize(n);
            for (double& m : shape.m) m = read_m(r.f64());
        }
        if (curves) {
            // The arc section lay outside the earlier length check, so it is checked on its own.
            if (!r.has(4)) return std::string(truncated);
            const int32_t arc_count = r.i32();
            if (arc_count <= 0) return std::string("a record with curves needs at least one");
            if (!r.has(uint64_t(arc_count) * arc_size(shape))) return std::string(truncated);
            std::size_t part = 0;
            for (int32_t i = 0; i < arc_count; ++i) {
                arc a;
                a.start = r.i32();
                const int32_t curve_type = r.i32();
                if (curve_type != 1)
                    return "curve type " + std::to_string(curve_type) + " is not a circular arc (1)";
                a.x = r.f64();
                a.y = r.f64();
                a.z = shape.has_z ? r.f64() : 0.0;
                a.m = shape.has_m ? read_m(r.f64()) : 0.0;
                // Starts must lie within the vertices and rise strictly, which keeps arcs ordered
                // by start.
                if (a.start < 0 || std::size_t(a.start) >= n ||
                    (!shape.arcs.empty() && a.start <= shape.arcs.back().start))
                    return "curve " + std::to_string(i) + " starts at a wrong point index";
                while (shape.part_end(part) <= std::size_t(a.start)) ++part;
                if (std::size_t(a.start) + 1 >= shape.part_end(part))
                    return "curve " + std::to_string(i) + " has no end point in its part";
                shape.arcs.push_back(a);
            }
        }
    }
    // Catches trailing bytes, including any after a null shape's code.
    if (r.left() != 0) return std::string("the shape buffer is longer than its counts say");
    return shape;
}

// A shoelace sum with each arc's interior point inserted between its end vertices. The square
// (0,0), (1,0), (1,1), (0,1), (0,0) gives twice = 2 and an area of 1.
double ring_area(const record& shape, std::size_t part)
{
    const std::size_t begin = shape.part_begin(part), end = shape.part_end(part);
    auto arc_at = std::lower_bound(shape.arcs.begin(), shape.arcs.end(), int32_t(begin),
                                   [](const arc& a, int32_t start) { return a.start < start; });
    double twice = 0;
    double px = shape.x[begin], py = shape.y[begin];
    auto step = [&](double qx, double qy) {
        twice += px * qy - qx * py;
        px = qx;
        py = qy;
    };
    // Arcs are taken in start order, so one iterator follows the vertices through the part.
    for (std::size_t i = begin; i + 1 < end; ++i) {
        if (arc_at != shape.arcs.end() && std::size_t(arc_at->start) == i) {
            step(arc_at->x, arc_at->y);
            ++arc_at;
        }
        step(shape.x[i + 1], shape.y[i + 1]);
    }
    // Closes back to the first vertex; for a closed ring this step adds nothing.
    step(shape.x[begin], shape.y[begin]);
    return twice / 2;
}

void reverse_part(record& shape, std::size_t part)
{
    const std::size_t begin = shape.part_begin(part), end = shape.part_end(part);
    auto flip = [&](std::vector<double>& values) {
        // Z and M vectors are empty when the record lacks them, and are then left alone.
        if (!values.empty()) std::reverse(values.begin() + std::ptrdiff_t(begin), values.begin() + std::ptrdiff_t(end));
    };
    flip(shape.x);
    flip(shape.y);
    flip(shape.z);
    flip(shape.m);
    // The arc that left vertex i now leaves the vertex mirrored to i + 1.
    for (arc& a : shape.arcs)
        if (std::size_t(a.start) >= begin && std::size_t(a.start) < end)
            a.start = int32_t(begin + end - 2 - std::size_t(a.start));
    // The mapping reverses this part's arc order, so the list is sorted again. For a part spanning
    // 0..5, arcs at 1 and 2 become 2 and 1.
    std::sort(shape.arcs.begin(), shape.arcs.end(), [](const arc& a, const arc& b) { return a.start < b.start; });
}

} // namespace host::shape

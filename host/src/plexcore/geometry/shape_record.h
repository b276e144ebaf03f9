// The content of a shape buffer, between the OGR geometry and the bytes: the
// vertices of every part in one sequence, and the arcs among its segments.
// Both the shape-buffer codec and the JSON text are written from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace host::shape {

// The basic shape types of the record's type code.
enum class kind : int32_t { null = 0, point = 1, polyline = 3, polygon = 5, multipoint = 8 };

inline constexpr uint32_t has_z_bit = 0x80000000u;
inline constexpr uint32_t has_m_bit = 0x40000000u;
inline constexpr uint32_t has_curves_bit = 0x20000000u;

// The segment from vertex `start` to `start + 1` is a circular arc through
// the interior point (x, y, z, m); z and m are meaningful when the record
// has them.
struct arc {
    int32_t start = 0;
    double x = 0, y = 0, z = 0, m = 0;
    bool operator==(const arc&) const = default;
};

struct record {
    kind type = kind::null;
    bool has_z = false;
    bool has_m = false;
    // Multipoints, polylines, polygons: the true extent (NaN when empty).
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    // Polylines and polygons: the index of each part's first vertex.
    std::vector<int32_t> parts;
    // One entry per vertex; z and m only when has_z / has_m.
    std::vector<double> x, y, z, m;
    // Ordered by start.
    std::vector<arc> arcs;
    bool operator==(const record&) const = default;

    std::size_t vertex_count() const { return x.size(); }
    // [begin, end) of part i.
    std::size_t part_begin(std::size_t i) const { return std::size_t(parts[i]); }
    std::size_t part_end(std::size_t i) const
    {
        return i + 1 < parts.size() ? std::size_t(parts[i + 1]) : x.size();
    }
};

struct encode_options {
    // NaN z and m are written as they are; else z as 0 and m as no_data_m.
    bool true_nans = true;
};

// M values below this read as "no value" (NaN).
inline constexpr double no_data_m_limit = -1e38;
inline constexpr double no_data_m = -1e39;

std::size_t encoded_size(const record& shape);
// `out` holds at least encoded_size(shape) bytes.
void encode(const record& shape, const encode_options& options, std::span<std::byte> out);

// The record, or a text saying why the bytes are not one.
std::variant<record, std::string> decode(std::span<const std::byte> bytes);

// Signed area (positive counter-clockwise, y up) of the ring that is part i,
// with each arc's interior point as a vertex.
double ring_area(const record& shape, std::size_t part);
// Reverses the vertex order of part i, arcs included.
void reverse_part(record& shape, std::size_t part);

} // namespace host::shape

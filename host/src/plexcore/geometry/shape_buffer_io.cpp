/*
 * Implements the host's shape-buffer calls for a geometry_core: measuring, exporting and
 * importing. Size and export share one path: check the flags, reuse bytes cached on the geometry
 * for those flags, or else build a record and encode it. The record comes from the shape, or from
 * linear_shape's result when densify is set. Import decodes the bytes, chooses Z and M from the
 * geometry or from the buffer, checks the type and replaces the shape. Each call runs inside
 * guarded_call, and errors go through report_failure.
 */
#include "geometry/canonical_shape.h"
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"
#include "geometry/record_conversion.h"

#include <ogr_geometry.h>

#include <cstring>
#include <limits>
#include <string>

namespace host {
namespace {

namespace flag = stelmar::shape_buffer_flags;

constexpr LONG known_flags =
    flag::little_endian | flag::keep_awareness | flag::densify | flag::true_nans | flag::keep_curves;

// Bad flags are refused before any work or caching happens.
HRESULT check_flags(LONG flags)
{
    if ((flags & ~known_flags) != 0)
        return report_failure(E_INVALIDARG, "unknown shape-buffer flags " + std::to_string(flags));
    if ((flags & flag::densify) != 0 && (flags & flag::keep_curves) != 0)
        return report_failure(E_INVALIDARG, u"shape-buffer flags ask to densify and to keep curves at once");
    return S_OK;
}

const char* type_name(LONG type)
{
    switch (type) {
    case stelmar::geometry_type::point: return "point";
    case stelmar::geometry_type::multipoint: return "multipoint";
    case stelmar::geometry_type::polyline: return "polyline";
    case stelmar::geometry_type::polygon: return "polygon";
    default: return "geometry";
    }
}

// The bytes for these flags, made once per change of the geometry.
HRESULT exported(geometry_core& g, LONG flags, const std::vector<std::byte>** bytes)
{
    HRESULT hr = check_flags(flags);
    if (FAILED(hr)) return hr;
    // Bytes cached for exactly these flags are returned without encoding again.
    if (const auto* cached = g.cached_export(flags)) {
        *bytes = cached;
        return S_OK;
    }
    std::unique_ptr<OGRGeometry> linear;
    if ((flags & flag::densify) != 0) linear = linear_shape(g.type(), g.shape());
    const shape::record record = record_of(g.type(), linear ? *linear : g.shape());
    const std::size_t size = shape::encoded_size(record);
    // Sizes are handed back as LONG, so anything larger is refused before allocating.
    if (size > std::size_t(std::numeric_limits<LONG>::max()))
        return report_failure(E_FAIL, u"the geometry is too large for a shape buffer");
    std::vector<std::byte> out(size);
    shape::encode(record, {.true_nans = (flags & flag::true_nans) != 0}, out);
    g.cache_export(flags, std::move(out));
    *bytes = g.cached_export(flags);
    return S_OK;
}

} // namespace

HRESULT shape_buffer_size(geometry_core& g, LONG flags, LONG* byte_count)
{
    if (byte_count == nullptr) return E_POINTER;
    return guarded_call([&] {
        const std::vector<std::byte>* bytes = nullptr;
        HRESULT hr = exported(g, flags, &bytes);
        if (FAILED(hr)) return hr;
        *byte_count = LONG(bytes->size());
        return S_OK;
    });
}

HRESULT export_shape_buffer(geometry_core& g, LONG flags, LONG* byte_count, BYTE* buffer)
{
    if (byte_count == nullptr || buffer == nullptr) return E_POINTER;
    return guarded_call([&] {
        const std::vector<std::byte>* bytes = nullptr;
        HRESULT hr = exported(g, flags, &bytes);
        if (FAILED(hr)) return hr;
        // byte_count is both in and out: the room in buffer on entry, the bytes written on return.
        if (*byte_count < 0 || std::size_t(*byte_count) < bytes->size())
            return report_failure(E_INVALIDARG, "the shape buffer needs " + std::to_string(bytes->size()) +
                                                    " bytes, the room given is " + std::to_string(*byte_count));
        std::memcpy(buffer, bytes->data(), bytes->size());
        *byte_count = LONG(bytes->size());
        return S_OK;
    });
}

HRESULT import_shape_buffer(geometry_core& g, LONG flags, LONG byte_count, const BYTE* buffer)
{
    // A null buffer is accepted only with length 0; decode then reports the missing type code.
    if (buffer == nullptr && byte_count != 0) return E_POINTER;
    if (byte_count < 0) return report_failure(E_INVALIDARG, u"negative shape-buffer length");
    return guarded_call([&] {
        HRESULT hr = check_flags(flags);
        if (FAILED(hr)) return hr;
        auto decoded = shape::decode({reinterpret_cast<const std::byte*>(buffer), std::size_t(byte_count)});
        if (auto* why = std::get_if<std::string>(&decoded)) return report_failure(E_INVALIDARG, *why);
        shape::record& record = std::get<shape::record>(decoded);
        const bool keep = (flags & flag::keep_awareness) != 0;
        // With keep_awareness the geometry keeps its own Z and M; otherwise it takes the buffer's.
        // set_awareness later fills or drops columns to match.
        const bool has_z = keep ? g.has_z() : record.has_z;
        const bool has_m = keep ? g.has_m() : record.has_m;
        if (record.type == shape::kind::null) {
            // A null record empties the geometry but keeps its type.
            g.replace(empty_shape(g.type(), has_z, has_m));
            return S_OK;
        }
        const LONG type = host_type_of(record.type);
        if (type != g.type())
            return report_failure(E_INVALIDARG, std::string("the shape buffer holds a ") + type_name(type) +
                                                    ", not a " + type_name(g.type()));
        set_awareness(record, has_z, has_m);
        g.replace(shape_of(record));
        return S_OK;
    });
}

} // namespace host

// JSON text of geometries: an in-memory stream that collects bytes, a JSON
// writer that writes into a stream, and a serializer that writes geometries
// through a writer.
//
//   memory_stream    memory_stream
//   json_writer      json_writer
//   json_serializer  json_serializer json_geometry_writer
//
// The text layout and the flags are described in host/README-geometry.md,
// "JSON geometry text".
#pragma once

#include "winc/unknown.h"
#include "winc/variant.h"

namespace stelmar {

struct geometry;
struct property_set;

struct memory_stream : IUnknown {
    WINC_IID("2EBC9E96-7B7E-40D9-9C44-FD75A4AAC174");
    // Appends `length` bytes.
    virtual HRESULT write(const BYTE* bytes, ULONG length) = 0;
    // The bytes written so far (no terminating zero). The pointer stays valid
    // until the next write or reset or the stream's release; null with length
    // 0 when nothing was written.
    virtual HRESULT get_memory(const BYTE** bytes, ULONG* length) = 0;
    // Forgets what was written.
    virtual HRESULT reset() = 0;
};

struct json_writer : IUnknown {
    WINC_IID("F520EECF-4CE2-4303-A131-EB0909831535");
    // Where the text goes from now on; null detaches. The writer holds a
    // reference to the stream.
    virtual HRESULT put_stream(memory_stream* stream) = 0;
    // Appends UTF-8 text to the stream; without a stream E_UNEXPECTED.
    virtual HRESULT write_text(const BYTE* utf8, ULONG length) = 0;
};

// Bits of the geometry-writing flags. Other bits are E_INVALIDARG.
namespace json_flags {
// Leaves out the "spatialReference" member (without it the geometry's
// reference is written when it has one).
inline constexpr LONG no_spatial_reference = 8;
} // namespace json_flags

struct json_serializer : IUnknown {
    WINC_IID("7AEBE73F-CD40-4722-A4ED-15523EE5E232");
    // Binds the writer that write_geometry writes through. Properties read:
    // "writeCurves" (any numeric or boolean VARIANT, non-zero = true): curves
    // are written as curve segments; when false or absent they are densified
    // into linear segments. A null property set means all defaults.
    virtual HRESULT initialize(json_writer* writer, property_set* properties) = 0;
};

struct json_geometry_writer : IUnknown {
    WINC_IID("CEFD99BF-8E8B-4187-B2D5-FA7E19D58644");
    // Writes one geometry as a JSON object. A non-empty `name` writes the
    // object as the member "name":{...} instead of a bare object. Not
    // initialised: E_UNEXPECTED. Null geometry: E_POINTER.
    virtual HRESULT write_geometry(BSTR name, LONG flags, geometry* shape) = 0;
};

} // namespace stelmar

// Geometry as the Nuvex host's JSON text.
#include "selection/geometry_column_builders.h"

#include "entry/boundary.h"
#include "selection/propvariant_makers.h"

#include "stelmar/class_ids.h"

namespace tess {

namespace {
constexpr LONG with_spatial_reference = 0;
constexpr LONG without_spatial_reference = 8;
} // namespace

PROPVARIANT json_geometry_row(json_column_builder& builder, stelmar::geometry* shape)
{
    return geometry_to_json(builder, shape);
}

PROPVARIANT geometry_to_json(json_column_builder& builder, stelmar::geometry* shape)
{
    CComPtr<stelmar::memory_stream> stream;
    CComPtr<stelmar::json_serializer> serializer;
    if (FAILED(stream.CoCreateInstance(stelmar::clsid::memory_stream)) || !stream ||
        FAILED(serializer.CoCreateInstance(stelmar::clsid::json_serializer)) || !serializer)
        return pv_null();

    if (!builder.writer_ && (FAILED(builder.writer_.CoCreateInstance(stelmar::clsid::json_writer)) || !builder.writer_)) {
        builder.writer_.Release();
        return pv_null();
    }
    if (!builder.properties_) {
        CComPtr<stelmar::property_set> properties;
        if (FAILED(properties.CoCreateInstance(stelmar::clsid::property_set)) || !properties) return PROPVARIANT{};
        // The host reads the flag as a 16-bit integer, not as VT_BOOL.
        VARIANT write_curves{};
        write_curves.vt = VT_I2;
        write_curves.iVal = -1;
        CComBSTR name;
        if (FAILED(name.Append(u"writeCurves")) || FAILED(properties->set_property(name, write_curves)))
            return PROPVARIANT{};
        builder.properties_ = properties;
    }

    if (FAILED(builder.writer_->put_stream(stream))) return pv_null();
    // The writer lets go of this row's stream whatever happens, so that the
    // stream goes with this call. A destructor may not throw: a writer that
    // throws here is left to the failure already on its way.
    struct detach {
        stelmar::json_writer* writer;
        ~detach()
        {
            guarded_quietly(0, [this] { return writer->put_stream(nullptr); });
        }
    } detach_stream{builder.writer_};

    if (FAILED(serializer->initialize(builder.writer_, builder.properties_))) return pv_null();
    CComQIPtr<stelmar::json_geometry_writer> geometry_writer{static_cast<IUnknown*>(serializer.p)};
    const LONG flags = builder.with_sr_ ? with_spatial_reference : without_spatial_reference;
    if (!geometry_writer || FAILED(geometry_writer->write_geometry(nullptr, flags, shape))) return pv_null();

    const BYTE* bytes = nullptr;
    ULONG length = 0;
    if (FAILED(stream->get_memory(&bytes, &length)) || !bytes || length == 0) return pv_null();
    return pv_string(reinterpret_cast<const char*>(bytes), length);
}

} // namespace tess

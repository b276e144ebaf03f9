/*
 * Implements a COM JSON serializer. initialize takes a writer and reads the writeCurves property.
 * Each write_geometry then builds the JSON text of one host geometry, optionally preceded by a
 * quoted member name and a colon, and hands the UTF-8 bytes to that writer. Of the flags, only the
 * one that leaves out the spatial reference is accepted.
 */
#include "com_object.h"
#include "geometry/geometry_core.h"
#include "geometry/guarded_call.h"
#include "geometry/json_text.h"

#include "stelmar/json.h"
#include "stelmar/property_set.h"

#include "winc/atl.h"

#include <string>

namespace host {
namespace {

// Any flag bit outside this mask makes write_geometry fail with E_INVALIDARG.
constexpr LONG known_flags = stelmar::json_flags::no_spatial_reference;

// Any value that reads as a non-zero number is true: callers pass VT_I2 -1.
bool true_property(stelmar::property_set* properties, const char16_t* name)
{
    if (properties == nullptr) return false;
    CComBSTR key(name);
    CComVariant value;
    if (properties->get_property(key, &value) != S_OK) return false;
    CComVariant number;
    // Coercing to VT_I4 lets a VT_BOOL VARIANT_TRUE or a numeric string count; a value that will
    // not coerce reads as false.
    if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return false;
    return number.lVal != 0;
}

class json_serializer_object final
    : public com_object<json_serializer_object, stelmar::json_serializer, stelmar::json_geometry_writer> {
public:
    HRESULT initialize(stelmar::json_writer* writer, stelmar::property_set* properties) override
    {
        if (writer == nullptr) return E_POINTER;
        return guarded_call([&] {
            write_curves_ = true_property(properties, u"writeCurves");
            writer_ = writer;
            return S_OK;
        });
    }

    HRESULT write_geometry(BSTR name, LONG flags, stelmar::geometry* shape) override
    {
        if (shape == nullptr) return E_POINTER;
        // initialize must be called before any write.
        if (!writer_) return report_failure(E_UNEXPECTED, u"the JSON serializer has no writer");
        if ((flags & ~known_flags) != 0)
            return report_failure(E_INVALIDARG, "unknown JSON flags " + std::to_string(flags));
        // Geometries not built on geometry_core have no core to read from and are rejected.
        auto* core = dynamic_cast<const geometry_core*>(shape);
        if (core == nullptr) return report_failure(E_INVALIDARG, u"not one of the host's geometries");
        return guarded_call([&] {
            std::string text;
            // A null or empty name writes the bare object, as for an array element; otherwise the
            // output looks like "name":{...}.
            if (SysStringLen(name) > 0) {
                append_json_string(std::u16string_view(name, SysStringLen(name)), text);
                text += ':';
            }
            append_geometry_json(*core,
                                 {.write_curves = write_curves_,
                                  .with_spatial_reference = (flags & stelmar::json_flags::no_spatial_reference) == 0},
                                 text);
            // The whole text goes to the writer in one call, so the writer's result is the
            // method's result.
            return writer_->write_text(reinterpret_cast<const BYTE*>(text.data()), ULONG(text.size()));
        });
    }

private:
    CComPtr<stelmar::json_writer> writer_;
    bool write_curves_ = false;
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_json_serializer(REFIID riid, void** out)
{
    return host::json_serializer_object::create_instance(riid, out);
}

} // namespace plexcore

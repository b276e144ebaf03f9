#include "lists/named_list.h"
#include "spatial_reference/spatial_reference.h"

#include "stelmar/class_ids.h"

namespace tess {

VARIANT make_spatial_reference_list(const sr_spec& spec)
{
    named_list_builder builder;
    // An empty text is an empty BSTR, not a null one.
    BSTR text = SysAllocStringLen(spec.text.data(), static_cast<UINT>(spec.text.size()));
    if (!text) AtlThrow(E_OUTOFMEMORY);
    list_add_bstr(builder, u"WKT", text);
    list_add_int(builder, u"WKID", spec.wkid);
    return detach_and_pack(builder);
}

VARIANT spatial_reference_to_list(stelmar::spatial_reference* reference)
{
    if (!reference) {
        VARIANT null{};
        null.vt = VT_NULL;
        return null;
    }
    sr_spec spec;
    // The unknown coordinate system states no system, so it has no text.
    if (!CComQIPtr<stelmar::unknown_coordinate_system>(reference)) spec.text = spatial_reference_wkt(reference);
    LONG code = 0;
    if (FAILED(reference->get_factory_code(&code))) code = 0;
    spec.wkid = code;
    return make_spatial_reference_list(spec);
}

} // namespace tess

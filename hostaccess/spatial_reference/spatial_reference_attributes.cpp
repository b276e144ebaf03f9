#include "spatial_reference/spatial_reference_attributes.h"

#include "selection/propvariant_makers.h"
#include "spatial_reference/spatial_reference.h"

#include "winc/atl.h"
#include "winc/memory.h"

#include <array>
#include <new>
#include <string_view>

namespace tess {

namespace {

PROPVARIANT attribute_values(stelmar::spatial_reference* reference)
{
    // The host is asked first, so that nothing is held yet when it throws. A
    // text the library cannot copy leaves the attributes out; what the host
    // itself throws goes on.
    wide_string text;
    try {
        text = spatial_reference_wkt(reference);
    } catch (const CAtlException&) {
        return pv_null();
    } catch (const std::bad_alloc&) {
        return pv_null();
    }
    LONG code = 0;
    if (FAILED(reference->get_factory_code(&code))) code = 0;

    BSTR wkt = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    auto* items = static_cast<PROPVARIANT*>(CoTaskMemAlloc(2 * sizeof(PROPVARIANT)));
    if (!wkt || !items) {
        SysFreeString(wkt);
        CoTaskMemFree(items);
        return pv_null();
    }
    PropVariantInit(&items[0]);
    items[0].vt = VT_BSTR;
    items[0].bstrVal = wkt;
    items[1] = pv_int32(code);
    return pv_vector(items, 2);
}

} // namespace

column_attributes spatial_reference_attributes(stelmar::spatial_reference* reference)
{
    column_attributes attributes;
    if (!reference) return attributes;
    attributes.values = attribute_values(reference);
    static constexpr std::array<std::string_view, 2> names = {"WKT", "WKID"};
    attributes.names = pv_copy_strings(names);
    return attributes;
}

} // namespace tess

#include "datasets/dataset_description.h"

#include "lists/named_list.h"
#include "lists/variant_results.h"

#include "stelmar/property_set.h"

namespace tess {
namespace {

VARTYPE element_type(SAFEARRAY* array)
{
    VARTYPE vt = VT_EMPTY;
    if (!array || FAILED(SafeArrayGetVartype(array, &vt))) return VT_EMPTY;
    return vt;
}

// Each name as text; a name that does not convert stays a null BSTR in its
// place, so that names and values keep one length.
CComSafeArray<BSTR> names_as_text(SAFEARRAY* variant_names)
{
    // Converted in place: the names array is the host's and is dropped after.
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(variant_names, &data))) AtlThrow(E_INVALIDARG);
    struct unaccess {
        SAFEARRAY* array;
        ~unaccess() { SafeArrayUnaccessData(array); }
    } access{variant_names};
    const ULONG count = array_length(variant_names);
    CComSafeArray<BSTR> texts(count);
    VARIANT* elements = static_cast<VARIANT*>(data);
    for (ULONG i = 0; i < count; ++i) {
        VARIANT& name = elements[i];
        if (name.vt != VT_BSTR && FAILED(VariantChangeType(&name, &name, 0, VT_BSTR))) continue;
        if (!name.bstrVal) continue;
        BSTR copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(name.bstrVal), SysStringByteLen(name.bstrVal));
        if (!copy) AtlThrow(E_OUTOFMEMORY);
        texts.GetAt(static_cast<LONG>(i)) = copy;
    }
    return texts;
}

} // namespace

VARIANT property_set_to_list(stelmar::property_set* properties)
{
    if (!properties) return null_variant();
    CComVariant names;
    CComVariant values;
    if (properties->get_all_properties(&names, &values) != S_OK) return null_variant();
    if ((names.vt & VT_ARRAY) == 0 || (values.vt & VT_ARRAY) == 0) return null_variant();
    // A by-reference array is not the host's to hand over.
    if ((names.vt & VT_BYREF) != 0 || (values.vt & VT_BYREF) != 0) return null_variant();

    switch (element_type(names.parray)) {
    case VT_BSTR: {
        SAFEARRAY* name_array = names.parray;
        SAFEARRAY* value_array = values.parray;
        names.vt = VT_EMPTY;
        values.vt = VT_EMPTY;
        return pack_named_list(name_array, value_array);
    }
    case VT_VARIANT: {
        if (SafeArrayGetDim(names.parray) != 1) return null_variant();
        CComSafeArray<BSTR> texts = names_as_text(names.parray);
        SAFEARRAY* value_array = values.parray;
        values.vt = VT_EMPTY;
        return pack_named_list(texts.Detach(), value_array);
    }
    default:
        return null_variant();
    }
}

} // namespace tess

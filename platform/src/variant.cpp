// VARIANT lifetime: init, clear, deep copy. Conversions live in variant_convert.cpp.
#include "winc/variant.h"

#include "value_size.h"

#include <cstring>

namespace {

// Types a VARIANT may hold by value, by reference or in an array. Records are
// not supported (there is no IRecordInfo here).
bool value_type(VARTYPE base)
{
    switch (base) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool valid_type(VARTYPE vt)
{
    if (vt & (VT_VECTOR | VT_RESERVED)) return false;
    VARTYPE base = vt & VT_TYPEMASK;
    if (!(vt & (VT_ARRAY | VT_BYREF))) return base == VT_EMPTY || base == VT_NULL || value_type(base);
    return value_type(base) || base == VT_VARIANT;
}

// Deep copy of a valid src into dst, whose old contents are ignored.
HRESULT copy_value(VARIANT& dst, const VARIANT& src)
{
    dst = src;
    if (src.vt & VT_BYREF) return S_OK;
    if (src.vt & VT_ARRAY) return SafeArrayCopy(src.parray, &dst.parray);
    switch (src.vt) {
    case VT_BSTR:
        if (src.bstrVal) {
            // By byte length: an odd count or embedded zeros survive.
            dst.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src.bstrVal), SysStringByteLen(src.bstrVal));
            if (!dst.bstrVal) return E_OUTOFMEMORY;
        }
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (src.punkVal) src.punkVal->AddRef();
        break;
    default:
        break;
    }
    return S_OK;
}

// Moves a finished copy into dst, clearing what dst held; the copy is dropped
// if dst cannot be cleared.
HRESULT install(VARIANT* dst, VARIANT& copy)
{
    HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dst = copy;
    return S_OK;
}

} // namespace

// Windows promises only vt = VT_EMPTY; zeroing the rest costs nothing and
// turns a value read before it was written into a null rather than garbage.
extern "C" void VariantInit(VARIANTARG* v)
{
    if (v) std::memset(v, 0, sizeof *v);
}

extern "C" HRESULT VariantClear(VARIANTARG* v)
{
    if (!v) return E_INVALIDARG;
    if (!valid_type(v->vt)) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    v->vt = VT_EMPTY;
    return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src)
{
    if (!dst || !src) return E_INVALIDARG;
    if (dst == src) return S_OK;
    if (!valid_type(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT copy;
    HRESULT hr = copy_value(copy, *src);
    if (FAILED(hr)) return hr;
    return install(dst, copy);
}

extern "C" HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src)
{
    if (!dst || !src) return E_INVALIDARG;
    if (!valid_type(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dst, src);
    if (!src->byref) return E_INVALIDARG;
    VARTYPE base = src->vt & ~VT_BYREF;
    VARIANT referenced{};
    if (base == VT_VARIANT) {
        referenced = *src->pvarVal;
        // One level of indirection only, as documented.
        if ((referenced.vt & VT_BYREF) || !valid_type(referenced.vt)) return E_INVALIDARG;
    } else if (base & VT_ARRAY) {
        referenced.parray = *src->pparray;
    } else if (base == VT_DECIMAL) {
        referenced.decVal = *src->pdecVal; // overlays vt, which is set below
    } else {
        std::memcpy(&referenced.llVal, src->byref, winc::detail::value_size(base));
    }
    if (base != VT_VARIANT) referenced.vt = base;
    VARIANT copy;
    HRESULT hr = copy_value(copy, referenced);
    if (FAILED(hr)) return hr;
    return install(dst, copy);
}

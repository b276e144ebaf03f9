// PROPVARIANT lifetime. Column records are built in one module and freed in
// another, so every owned block goes through the task allocator.
#include "winc/memory.h"
#include "winc/propvariant.h"

#include <cstring>

namespace {

// How a vector element owns memory. plain owns nothing. bstr is freed with SysFreeString, narrow
// and wide through the task allocator, and nested elements are themselves PROPVARIANTs that get
// cleared.
enum class kind { plain, bstr, narrow, wide, nested };

struct element_info {
    size_t size; // 0: not allowed in a vector
    kind owns;
};

// Gives the byte size and ownership of one element of a VT_VECTOR of this base type. Base types
// left out here, such as VT_DECIMAL or VT_CLSID, get size zero and so make the vector type
// invalid.
element_info vector_element(VARTYPE base)
{
    switch (base) {
    case VT_I1:
    case VT_UI1:
        return {1, kind::plain};
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return {2, kind::plain};
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
        return {4, kind::plain};
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return {8, kind::plain};
    case VT_BSTR:
        return {sizeof(BSTR), kind::bstr};
    case VT_LPSTR:
        return {sizeof(LPSTR), kind::narrow};
    case VT_LPWSTR:
        return {sizeof(LPWSTR), kind::wide};
    case VT_VARIANT: // the elements of a PROPVARIANT vector are PROPVARIANTs
        return {sizeof(PROPVARIANT), kind::nested};
    default:
        return {0, kind::plain};
    }
}

// The types accepted with no modifier bits set; they are also the bases allowed under VT_ARRAY and
// VT_BYREF.
bool scalar_type(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_BOOL:
    case VT_ERROR:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_CLSID:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return true;
    default:
        return false;
    }
}

bool valid_type(VARTYPE vt)
{
    // The base type is in the low bits under VT_TYPEMASK, and at most one modifier bit may be set:
    // VT_VECTOR | VT_ARRAY falls to the default. For example, VT_VECTOR | VT_LPWSTR is valid
    // because its element size is nonzero, while VT_ARRAY | VT_NULL is rejected.
    VARTYPE base = vt & VT_TYPEMASK;
    switch (vt & ~VT_TYPEMASK) {
    case 0:
        return scalar_type(vt);
    case VT_VECTOR:
        return vector_element(base).size != 0;
    case VT_ARRAY:
    case VT_BYREF:
        return base != VT_EMPTY && base != VT_NULL && (scalar_type(base) || base == VT_VARIANT);
    default:
        return false;
    }
}

// Every CA* vector has the layout {ULONG cElems; T* pElems}; caub stands for all.
ULONG vector_count(const PROPVARIANT& pv) { return pv.caub.cElems; }
unsigned char* vector_data(const PROPVARIANT& pv) { return pv.caub.pElems; }

// Frees what one vector element owns but not the element's own storage. Only a nested PROPVARIANT
// can report an error.
HRESULT release_element(void* e, kind owns)
{
    switch (owns) {
    case kind::bstr:
        SysFreeString(*static_cast<BSTR*>(e));
        break;
    case kind::narrow:
    case kind::wide:
        CoTaskMemFree(*static_cast<void**>(e));
        break;
    case kind::nested:
        return PropVariantClear(static_cast<PROPVARIANT*>(e));
    case kind::plain:
        break;
    }
    return S_OK;
}

template <class Char>
Char* copy_text(const Char* text)
{
    // Counted in Char units plus the terminator, so u"ab" needs (2 + 1) * 2 = 6 bytes. The result
    // is null when allocation fails.
    size_t bytes = (std::char_traits<Char>::length(text) + 1) * sizeof(Char);
    auto* copy = static_cast<Char*>(CoTaskMemAlloc(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

// Copying by byte length keeps embedded nulls and odd byte counts.
BSTR copy_bstr(BSTR b) { return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b)); }

// Copies into zeroed storage; false when out of memory.
HRESULT copy_element(const void* from, void* to, kind owns)
{
    // A null source pointer leaves the zeroed destination null. A nested element goes through
    // PropVariantCopy, which leaves its target empty when it fails.
    switch (owns) {
    case kind::bstr:
        if (BSTR b = *static_cast<const BSTR*>(from))
            if (!(*static_cast<BSTR*>(to) = copy_bstr(b))) return E_OUTOFMEMORY;
        return S_OK;
    case kind::narrow:
        if (auto* s = *static_cast<char* const*>(from))
            if (!(*static_cast<char**>(to) = copy_text(s))) return E_OUTOFMEMORY;
        return S_OK;
    case kind::wide:
        if (auto* s = *static_cast<char16_t* const*>(from))
            if (!(*static_cast<char16_t**>(to) = copy_text(s))) return E_OUTOFMEMORY;
        return S_OK;
    case kind::nested:
        return PropVariantCopy(static_cast<PROPVARIANT*>(to), static_cast<const PROPVARIANT*>(from));
    case kind::plain:
        break;
    }
    return S_OK;
}

// Deep copy of a valid src into tmp (a bitwise copy of src on entry).
HRESULT copy_owned(PROPVARIANT& tmp, const PROPVARIANT& src)
{
    VARTYPE vt = src.vt;
    // BYREF data is borrowed, not owned, so the bitwise copy already in tmp is the whole copy.
    if (vt & VT_BYREF) return S_OK;
    // SafeArrayCopy nulls tmp.parray before it can fail, so a failure leaves nothing of src's in
    // tmp for the caller's clear to destroy.
    if (vt & VT_ARRAY) return SafeArrayCopy(src.parray, &tmp.parray);
    if (vt & VT_VECTOR) {
        element_info info = vector_element(vt & VT_TYPEMASK);
        ULONG count = vector_count(src);
        // Detaching src's block first means an early return leaves tmp without any pointer it
        // would free.
        tmp.caub.pElems = nullptr;
        if (count == 0 || !vector_data(src)) {
            tmp.caub.cElems = 0;
            return S_OK;
        }
        size_t bytes;
        // An overflowing count * size is reported as out of memory instead of wrapping to a small
        // allocation.
        if (__builtin_mul_overflow(size_t(count), info.size, &bytes)) return E_OUTOFMEMORY;
        auto* data = static_cast<unsigned char*>(CoTaskMemAlloc(bytes));
        if (!data) return E_OUTOFMEMORY;
        if (info.owns == kind::plain) {
            std::memcpy(data, vector_data(src), bytes);
        } else {
            std::memset(data, 0, bytes); // so a partial copy can be cleared
        }
        // The block is stored before elements are copied. A failure partway then lets
        // PropVariantClear on tmp free the copies made so far. The still-zeroed slots hold null
        // pointers or VT_EMPTY and free nothing.
        tmp.caub.pElems = data;
        for (size_t i = 0; info.owns != kind::plain && i < count; ++i) {
            HRESULT hr = copy_element(vector_data(src) + i * info.size, data + i * info.size, info.owns);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    switch (vt) {
    case VT_BSTR:
        if (src.bstrVal && !(tmp.bstrVal = copy_bstr(src.bstrVal))) return E_OUTOFMEMORY;
        break;
    case VT_LPSTR:
        if (src.pszVal && !(tmp.pszVal = copy_text(src.pszVal))) return E_OUTOFMEMORY;
        break;
    case VT_LPWSTR:
        if (src.pwszVal && !(tmp.pwszVal = copy_text(src.pwszVal))) return E_OUTOFMEMORY;
        break;
    case VT_CLSID:
        if (src.puuid) {
            tmp.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
            if (!tmp.puuid) return E_OUTOFMEMORY;
            *tmp.puuid = *src.puuid;
        }
        break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // Interface pointers are shared, not copied; this AddRef is balanced by the Release in
        // PropVariantClear.
        if (src.punkVal) src.punkVal->AddRef();
        break;
    default:
        break;
    }
    return S_OK;
}

} // namespace

extern "C" HRESULT PropVariantClear(PROPVARIANT* pv)
{
    if (!pv) return E_INVALIDARG;
    VARTYPE vt = pv->vt;
    // An invalid type is reported and pv is left untouched.
    if (!valid_type(vt)) return DISP_E_BADVARTYPE;
    HRESULT result = S_OK;
    if (vt & VT_BYREF) {
        // Not ours.
    } else if (vt & VT_ARRAY) {
        HRESULT hr = SafeArrayDestroy(pv->parray);
        if (FAILED(hr)) return hr;
    } else if (vt & VT_VECTOR) {
        element_info info = vector_element(vt & VT_TYPEMASK);
        unsigned char* data = vector_data(*pv);
        for (size_t i = 0; data && info.owns != kind::plain && i < vector_count(*pv); ++i) {
            // A broken element cannot stop the rest from being freed; its error is reported.
            HRESULT hr = release_element(data + i * info.size, info.owns);
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
        CoTaskMemFree(data);
    } else {
        switch (vt) {
        case VT_BSTR:
            SysFreeString(pv->bstrVal);
            break;
        case VT_LPSTR:
        case VT_LPWSTR:
        case VT_CLSID:
            // Each of these owns one task-allocated block, reached through the union's byref
            // member, which shares storage with pszVal, pwszVal and puuid.
            CoTaskMemFree(pv->byref);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (pv->punkVal) pv->punkVal->Release();
            break;
        default:
            break;
        }
    }
    // pv is reset even when an element failed, so it never keeps pointers that were just freed.
    PropVariantInit(pv);
    return result;
}

extern "C" HRESULT PropVariantCopy(PROPVARIANT* dst, const PROPVARIANT* src)
{
    if (!dst || !src) return E_INVALIDARG;
    // Copying onto itself does nothing. Otherwise dst is overwritten without being cleared, so
    // whatever it held stays the caller's to release.
    if (dst == src) return S_OK;
    if (!valid_type(src->vt)) {
        PropVariantInit(dst);
        return DISP_E_BADVARTYPE;
    }
    // tmp starts as a bitwise copy so plain fields carry over, and copy_owned replaces only the
    // owned pointers. On failure tmp holds only new blocks or nulls, so clearing it leaves src
    // intact, and dst is written only on success.
    PROPVARIANT tmp = *src;
    HRESULT hr = copy_owned(tmp, *src);
    if (FAILED(hr)) {
        PropVariantClear(&tmp);
        PropVariantInit(dst);
        return hr;
    }
    *dst = tmp;
    return S_OK;
}

// CComVariant: a VARIANT that clears itself. Like ATL's, it derives from VARIANT,
// so it passes wherever a VARIANT* is expected.
#pragma once

#include "winc/atl/com_bstr.h"
#include "winc/atl/exception.h"
#include "winc/variant.h"

#include <concepts>
#include <utility>

// CComVariant owns one VARIANT value and releases it through VariantClear when destroyed or
// cleared. Typed constructors build through the private set helper, which re-initialises the base,
// sets vt and zeroes llVal before the payload is written. Copy constructors and copy assignments
// deep-copy through VariantCopy. The move forms, Attach and Detach copy the bits and mark the
// giving side VT_EMPTY, so only one side ever frees the value. Each throwing path goes through
// fail, which stores VT_ERROR with the code before throwing CAtlException.
class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { VariantInit(this); }
    ~CComVariant() { VariantClear(this); }

    CComVariant(const VARIANT& src) { init_copy(src); }
    CComVariant(const CComVariant& src) { init_copy(src); }
    CComVariant(CComVariant&& src) noexcept
    {
        // The bitwise copy takes over src's BSTR or interface pointer without AddRef; marking src
        // VT_EMPTY stops its destructor from freeing what this now owns.
        static_cast<VARIANT&>(*this) = src;
        src.vt = VT_EMPTY;
    }

    // Only a real bool: a stray pointer must not turn into VT_BOOL.
    template <std::same_as<bool> B> CComVariant(B value) noexcept { set_bool(value); }
    // Only VT_I4 and VT_INT are accepted; CComVariant(5, VT_I2) throws E_INVALIDARG rather than
    // storing a short.
    CComVariant(int value, VARTYPE type = VT_I4) { set_int(value, type); }
    CComVariant(BYTE value) noexcept { set(VT_UI1).bVal = value; }
    CComVariant(short value) noexcept { set(VT_I2).iVal = value; }
    CComVariant(float value) noexcept { set(VT_R4).fltVal = value; }
    // VT_DATE is the other type a double may carry.
    CComVariant(double value, VARTYPE type = VT_R8) { set_double(value, type); }
    // A null text gives VT_BSTR with a null bstrVal, not an error; only a non-null text whose copy
    // came back null throws E_OUTOFMEMORY.
    CComVariant(LPCOLESTR text) { VariantInit(this); set_text(SysAllocString(text), text != nullptr); }
    CComVariant(LPCSTR text) { VariantInit(this); set_text(winc::atl_detail::narrow_to_bstr(text, -1), text != nullptr); }
    CComVariant(const CComBSTR& text) { VariantInit(this); set_text(text.Copy(), text.m_str != nullptr); }
    // The variant takes its own reference, dropped later by VariantClear; a null pointer is stored
    // as a null VT_UNKNOWN.
    CComVariant(IUnknown* object) noexcept { set_interface(VT_UNKNOWN, object); }
    CComVariant(IDispatch* object) noexcept { set_interface(VT_DISPATCH, object); }

    CComVariant& operator=(const CComVariant& src) { return assign_copy(src); }
    CComVariant& operator=(const VARIANT& src) { return assign_copy(src); }
    CComVariant& operator=(CComVariant&& src) noexcept
    {
        // Without the self check, VariantClear would free the value and the copy would then bring
        // back the freed pointer.
        if (this != &src) {
            VariantClear(this);
            static_cast<VARIANT&>(*this) = src;
            src.vt = VT_EMPTY;
        }
        return *this;
    }
    template <std::same_as<bool> B> CComVariant& operator=(B value) noexcept
    {
        VariantClear(this);
        set_bool(value);
        return *this;
    }
    // The new value is built in a temporary first and then moved in, so this is cleared only once
    // the new value exists.
    CComVariant& operator=(int value) { return assign(CComVariant(value)); }
    CComVariant& operator=(BYTE value) { return assign(CComVariant(value)); }
    CComVariant& operator=(short value) { return assign(CComVariant(value)); }
    CComVariant& operator=(float value) { return assign(CComVariant(value)); }
    CComVariant& operator=(double value) { return assign(CComVariant(value)); }
    CComVariant& operator=(LPCOLESTR text) { return assign_text(SysAllocString(text), text != nullptr); }
    CComVariant& operator=(LPCSTR text) { return assign_text(winc::atl_detail::narrow_to_bstr(text, -1), text != nullptr); }
    CComVariant& operator=(const CComBSTR& text) { return assign_text(text.Copy(), text.m_str != nullptr); }
    CComVariant& operator=(IUnknown* object) { return assign(CComVariant(object)); }
    CComVariant& operator=(IDispatch* object) { return assign(CComVariant(object)); }

    HRESULT Clear() noexcept { return VariantClear(this); }
    // Deep copy; on failure this keeps its old value.
    HRESULT Copy(const VARIANT* src) noexcept
    {
        if (!src) return E_POINTER;
        // A copy from itself returns S_OK and leaves the value untouched.
        return src == this ? S_OK : VariantCopy(this, src);
    }
    // Takes over src's value bit for bit; src is left VT_EMPTY.
    HRESULT Attach(VARIANT* src) noexcept
    {
        if (!src) return E_INVALIDARG;
        if (src == this) return S_OK;
        // If clearing the old value fails, src is left as it was and keeps ownership.
        HRESULT hr = VariantClear(this);
        if (FAILED(hr)) return hr;
        static_cast<VARIANT&>(*this) = *src;
        src->vt = VT_EMPTY;
        return S_OK;
    }
    // Hands the value to dst (clearing what dst held); this is left VT_EMPTY.
    HRESULT Detach(VARIANT* dst) noexcept
    {
        if (!dst) return E_POINTER;
        if (dst == this) return S_OK;
        HRESULT hr = VariantClear(dst);
        if (FAILED(hr)) return hr;
        *dst = static_cast<const VARIANT&>(*this);
        vt = VT_EMPTY;
        return S_OK;
    }
    // Converts src (this when null) into this; on failure this keeps its value.
    HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr) noexcept
    {
        // With no src, this is both source and destination, so the conversion happens in place.
        return VariantChangeType(this, src ? src : this, 0, type);
    }

private:
    VARIANT& set(VARTYPE type) noexcept
    {
        // VariantInit does not release the old contents, so callers must call set only on a fresh
        // or already cleared variant. Zeroing llVal means a narrow member such as bVal leaves the
        // rest of the payload at 0.
        VariantInit(this);
        vt = type;
        llVal = 0;
        return *this;
    }
    void set_bool(bool value) noexcept { set(VT_BOOL).boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
    void set_int(int value, VARTYPE type)
    {
        // fail runs before set, so a rejected type leaves VT_ERROR and never a half-built value.
        if (type != VT_I4 && type != VT_INT) fail(E_INVALIDARG);
        set(type).lVal = value;
    }
    void set_double(double value, VARTYPE type)
    {
        if (type != VT_R8 && type != VT_DATE) fail(E_INVALIDARG);
        set(type).dblVal = value;
    }
    void set_interface(VARTYPE type, IUnknown* object) noexcept
    {
        set(type).punkVal = object;
        if (object) object->AddRef();
    }
    // A text that could not be copied leaves VT_ERROR with the code, then throws.
    void set_text(BSTR fresh, bool source_given)
    {
        // source_given tells a null source, which is a valid empty VT_BSTR, apart from an
        // allocation that failed.
        if (source_given && !fresh) fail(E_OUTOFMEMORY);
        vt = VT_BSTR;
        bstrVal = fresh;
    }
    [[noreturn]] void fail(HRESULT hr)
    {
        set(VT_ERROR).scode = hr;
        AtlThrow(hr);
    }
    void init_copy(const VARIANT& src)
    {
        VariantInit(this);
        HRESULT hr = VariantCopy(this, &src);
        if (FAILED(hr)) fail(hr);
    }
    CComVariant& assign_copy(const VARIANT& src)
    {
        if (&src == this) return *this;
        HRESULT hr = VariantCopy(this, &src);
        if (FAILED(hr)) {
            // The target is cleared before fail overwrites it, so the old value is not leaked;
            // unlike Copy, a failed assignment loses the old value.
            VariantClear(this);
            fail(hr);
        }
        return *this;
    }
    CComVariant& assign_text(BSTR fresh, bool source_given)
    {
        VariantClear(this);
        set_text(fresh, source_given);
        return *this;
    }
    // The move assignment clears the old value and takes the temporary's bits; the temporary ends
    // VT_EMPTY, so its destructor frees nothing.
    CComVariant& assign(CComVariant&& value) noexcept { return *this = std::move(value); }
};
// Equal sizes let a CComVariant* stand for a VARIANT*, and arrays of either use the same stride.
static_assert(sizeof(CComVariant) == sizeof(VARIANT));

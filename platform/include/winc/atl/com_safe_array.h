// CComSafeArray<T>: an owned SAFEARRAY, held locked for as long as it is owned,
// so that its elements can be reached directly through GetAt.
#pragma once

#include "winc/atl/exception.h"
#include "winc/safearray.h"
#include "winc/variant.h"

namespace winc::atl_detail {

// The element type code of each C++ element type. VARIANT_BOOL is a short here
// as on Windows, so an array of VT_BOOL names its type explicitly:
// CComSafeArray<VARIANT_BOOL, VT_BOOL>.
template <class T> struct automation_type; // undefined: not an Automation element type
template <> struct automation_type<char> { static constexpr VARTYPE vt = VT_I1; };
template <> struct automation_type<int8_t> { static constexpr VARTYPE vt = VT_I1; };
template <> struct automation_type<uint8_t> { static constexpr VARTYPE vt = VT_UI1; };
template <> struct automation_type<int16_t> { static constexpr VARTYPE vt = VT_I2; };
template <> struct automation_type<uint16_t> { static constexpr VARTYPE vt = VT_UI2; };
template <> struct automation_type<int32_t> { static constexpr VARTYPE vt = VT_I4; };
template <> struct automation_type<uint32_t> { static constexpr VARTYPE vt = VT_UI4; };
template <> struct automation_type<int64_t> { static constexpr VARTYPE vt = VT_I8; };
template <> struct automation_type<uint64_t> { static constexpr VARTYPE vt = VT_UI8; };
template <> struct automation_type<float> { static constexpr VARTYPE vt = VT_R4; };
template <> struct automation_type<double> { static constexpr VARTYPE vt = VT_R8; };
template <> struct automation_type<BSTR> { static constexpr VARTYPE vt = VT_BSTR; };
template <> struct automation_type<VARIANT> { static constexpr VARTYPE vt = VT_VARIANT; };
template <> struct automation_type<IUnknown*> { static constexpr VARTYPE vt = VT_UNKNOWN; };
template <> struct automation_type<IDispatch*> { static constexpr VARTYPE vt = VT_DISPATCH; };

// The element type as callers mean it: an IUnknown array flagged as holding
// dispatch interfaces is a VT_DISPATCH array.
inline HRESULT actual_vartype(const SAFEARRAY* psa, VARTYPE& vt)
{
    HRESULT hr = SafeArrayGetVartype(const_cast<SAFEARRAY*>(psa), &vt);
    if (SUCCEEDED(hr) && vt == VT_UNKNOWN && (psa->fFeatures & FADF_DISPATCH)) vt = VT_DISPATCH;
    return hr;
}

// Writing one element: plain values are stored; texts, variants and interfaces
// are copied in (copy = true) or taken over as they are (copy = false), and the
// old element is freed only once the new one is in hand.
template <class T> inline HRESULT put_element(T& slot, const T& value, bool) noexcept
{
    slot = value;
    return S_OK;
}
template <> inline HRESULT put_element<BSTR>(BSTR& slot, const BSTR& value, bool copy) noexcept
{
    BSTR fresh = value;
    if (copy && value) {
        fresh = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(value), SysStringByteLen(value));
        if (!fresh) return E_OUTOFMEMORY;
    }
    if (slot != fresh) SysFreeString(slot);
    slot = fresh;
    return S_OK;
}
template <> inline HRESULT put_element<VARIANT>(VARIANT& slot, const VARIANT& value, bool copy) noexcept
{
    if (&slot == &value) return S_OK;
    VARIANT fresh = value;
    if (copy) {
        VariantInit(&fresh);
        HRESULT hr = VariantCopy(&fresh, &value);
        if (FAILED(hr)) return hr;
    }
    HRESULT hr = VariantClear(&slot);
    if (FAILED(hr)) {
        if (copy) VariantClear(&fresh);
        return hr;
    }
    slot = fresh;
    return S_OK;
}
template <class I> inline HRESULT put_interface(I*& slot, I* value, bool copy) noexcept
{
    if (copy && value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
    return S_OK;
}
template <> inline HRESULT put_element<IUnknown*>(IUnknown*& slot, IUnknown* const& value, bool copy) noexcept
{
    return put_interface(slot, value, copy);
}
template <> inline HRESULT put_element<IDispatch*>(IDispatch*& slot, IDispatch* const& value, bool copy) noexcept
{
    return put_interface(slot, value, copy);
}

} // namespace winc::atl_detail

template <class T, VARTYPE Vt = winc::atl_detail::automation_type<T>::vt> class CComSafeArray {
public:
    CComSafeArray() noexcept = default;
    // A locked one-dimensional array of `count` zeroed elements.
    explicit CComSafeArray(ULONG count, LONG lower_bound = 0)
    {
        HRESULT hr = Create(count, lower_bound);
        if (FAILED(hr)) AtlThrow(hr);
    }
    // A copy of psa, which must hold elements of this type.
    explicit CComSafeArray(const SAFEARRAY* psa)
    {
        HRESULT hr = CopyFrom(psa);
        if (FAILED(hr)) AtlThrow(hr);
    }
    CComSafeArray(const CComSafeArray& other)
    {
        if (other.m_psa) {
            HRESULT hr = CopyFrom(other.m_psa);
            if (FAILED(hr)) AtlThrow(hr);
        }
    }
    CComSafeArray(CComSafeArray&& other) noexcept : m_psa(other.m_psa) { other.m_psa = nullptr; }
    ~CComSafeArray() { Destroy(); }

    CComSafeArray& operator=(const CComSafeArray& other)
    {
        if (this != &other) {
            HRESULT hr = other.m_psa ? CopyFrom(other.m_psa) : Destroy();
            if (FAILED(hr)) AtlThrow(hr);
        }
        return *this;
    }
    CComSafeArray& operator=(CComSafeArray&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            m_psa = other.m_psa;
            other.m_psa = nullptr;
        }
        return *this;
    }

    HRESULT Create(ULONG count = 0, LONG lower_bound = 0)
    {
        SAFEARRAYBOUND bound{count, lower_bound};
        return Create(&bound, 1);
    }
    HRESULT Create(const SAFEARRAYBOUND* bounds, UINT dims = 1)
    {
        HRESULT hr = Destroy();
        if (FAILED(hr)) return hr;
        SAFEARRAY* fresh = SafeArrayCreate(Vt, dims, bounds);
        if (!fresh) return E_OUTOFMEMORY;
        hr = SafeArrayLock(fresh);
        if (FAILED(hr)) {
            SafeArrayDestroy(fresh);
            return hr;
        }
        m_psa = fresh;
        return S_OK;
    }
    // Unlocks and destroys the array (with its elements).
    HRESULT Destroy()
    {
        if (!m_psa) return S_OK;
        bool unlocked = SUCCEEDED(SafeArrayUnlock(m_psa));
        HRESULT hr = SafeArrayDestroy(m_psa);
        if (FAILED(hr)) { // someone else still holds a lock: keep ours and the array
            if (unlocked) SafeArrayLock(m_psa);
            return hr;
        }
        m_psa = nullptr;
        return S_OK;
    }
    // Takes ownership of psa and locks it. A null array or one of another element
    // type throws E_INVALIDARG.
    HRESULT Attach(const SAFEARRAY* psa)
    {
        VARTYPE vt = VT_EMPTY;
        if (!psa || FAILED(winc::atl_detail::actual_vartype(psa, vt)) || vt != Vt) AtlThrow(E_INVALIDARG);
        if (psa == m_psa) return S_OK;
        SAFEARRAY* taken = const_cast<SAFEARRAY*>(psa);
        HRESULT hr = SafeArrayLock(taken);
        if (FAILED(hr)) return hr;
        hr = Destroy();
        if (FAILED(hr)) {
            SafeArrayUnlock(taken);
            return hr;
        }
        m_psa = taken;
        return S_OK;
    }
    // Unlocks the array and hands it to the caller.
    SAFEARRAY* Detach()
    {
        SAFEARRAY* out = m_psa;
        if (out) SafeArrayUnlock(out);
        m_psa = nullptr;
        return out;
    }
    HRESULT CopyFrom(const SAFEARRAY* psa)
    {
        VARTYPE vt = VT_EMPTY;
        if (!psa || FAILED(winc::atl_detail::actual_vartype(psa, vt)) || vt != Vt) return E_INVALIDARG;
        SAFEARRAY* copy = nullptr;
        HRESULT hr = SafeArrayCopy(const_cast<SAFEARRAY*>(psa), &copy);
        if (FAILED(hr)) return hr;
        if (!copy) return E_OUTOFMEMORY;
        hr = SafeArrayLock(copy);
        if (SUCCEEDED(hr)) hr = Destroy();
        if (FAILED(hr)) {
            SafeArrayUnlock(copy);
            SafeArrayDestroy(copy);
            return hr;
        }
        m_psa = copy;
        return S_OK;
    }
    HRESULT CopyTo(LPSAFEARRAY* out) const
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        return m_psa ? SafeArrayCopy(m_psa, out) : S_OK;
    }

    // Grows the last dimension to `count` elements; the array is unlocked only
    // while it is re-dimensioned.
    HRESULT Resize(ULONG count, LONG lower_bound = 0)
    {
        if (!m_psa) return Create(count, lower_bound);
        SAFEARRAYBOUND bound{count, lower_bound};
        HRESULT hr = SafeArrayUnlock(m_psa);
        if (FAILED(hr)) return hr;
        hr = SafeArrayRedim(m_psa, &bound);
        HRESULT relock = SafeArrayLock(m_psa);
        return FAILED(hr) ? hr : relock;
    }
    // Appends one element, creating the array (lower bound 0) on the first call.
    // copy = false takes a BSTR, VARIANT or interface over bit for bit. When the
    // element cannot be copied the array keeps its old length.
    HRESULT Add(const T& value, BOOL copy = TRUE)
    {
        bool created = !m_psa;
        ULONG count = created ? 0 : GetCount();
        LONG lower = created ? 0 : GetLowerBound();
        HRESULT hr = created ? Create(1, 0) : Resize(count + 1, lower);
        if (FAILED(hr)) return hr;
        hr = winc::atl_detail::put_element(element(count), value, copy != FALSE);
        if (FAILED(hr)) {
            if (created) Destroy();
            else Resize(count, lower);
        }
        return hr;
    }

    // Elements of a one-dimensional array by index; an index outside the bounds
    // throws E_INVALIDARG.
    T& GetAt(LONG index) const { return element(offset_of(index)); }
    HRESULT SetAt(LONG index, const T& value, BOOL copy = TRUE)
    {
        return winc::atl_detail::put_element(element(offset_of(index)), value, copy != FALSE);
    }
    T& operator[](LONG index) const { return GetAt(index); }

    // Bound queries throw the HRESULT of a failing query. dim counts from 0.
    LONG GetLowerBound(UINT dim = 0) const
    {
        LONG bound = 0;
        HRESULT hr = SafeArrayGetLBound(m_psa, dim + 1, &bound);
        if (FAILED(hr)) AtlThrow(hr);
        return bound;
    }
    LONG GetUpperBound(UINT dim = 0) const
    {
        LONG bound = 0;
        HRESULT hr = SafeArrayGetUBound(m_psa, dim + 1, &bound);
        if (FAILED(hr)) AtlThrow(hr);
        return bound;
    }
    // 0 for no array.
    ULONG GetCount(UINT dim = 0) const
    {
        if (!m_psa) return 0;
        return ULONG(int64_t(GetUpperBound(dim)) - GetLowerBound(dim) + 1);
    }
    UINT GetDimensions() const noexcept { return m_psa ? SafeArrayGetDim(m_psa) : 0; }
    bool IsSizable() const noexcept { return m_psa && !(m_psa->fFeatures & FADF_FIXEDSIZE); }
    // The element type, with an IUnknown array flagged for dispatch interfaces
    // reported as VT_DISPATCH.
    VARTYPE GetType() const
    {
        VARTYPE vt = VT_EMPTY;
        HRESULT hr = m_psa ? winc::atl_detail::actual_vartype(m_psa, vt) : E_INVALIDARG;
        if (FAILED(hr)) AtlThrow(hr);
        return vt;
    }

    LPSAFEARRAY* GetSafeArrayPtr() noexcept { return &m_psa; }
    operator LPSAFEARRAY() const noexcept { return m_psa; }

    LPSAFEARRAY m_psa = nullptr;

private:
    ULONG offset_of(LONG index) const
    {
        if (!m_psa || m_psa->cDims != 1) AtlThrow(E_INVALIDARG);
        int64_t offset = int64_t(index) - m_psa->rgsabound[0].lLbound;
        if (offset < 0 || offset >= int64_t(m_psa->rgsabound[0].cElements)) AtlThrow(E_INVALIDARG);
        return ULONG(offset);
    }
    T& element(ULONG offset) const { return static_cast<T*>(m_psa->pvData)[offset]; }
};

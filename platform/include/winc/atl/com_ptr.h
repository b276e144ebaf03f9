// Owning interface pointers: CComPtr<T> and the querying CComQIPtr<T>.
#pragma once

#include "winc/com.h"
#include "winc/unknown.h"

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace winc::atl_detail {

// The object's IUnknown (a new reference), or null when it does not answer.
inline IUnknown* identity_of(IUnknown* object) noexcept
{
    void* unknown = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, &unknown))) return nullptr;
    return static_cast<IUnknown*>(unknown);
}

} // namespace winc::atl_detail

template <class T> class CComPtr {
public:
    CComPtr() noexcept = default;
    CComPtr(std::nullptr_t) noexcept {}
    CComPtr(T* lp) noexcept : p(lp)
    {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr() { Release(); }

    CComPtr& operator=(T* lp) noexcept
    {
        if (lp) lp->AddRef(); // before releasing, in case lp is only kept alive by p
        T* old = p;
        p = lp;
        if (old) old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) noexcept { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) Attach(other.Detach());
        return *this;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const
    {
        assert(p);
        return *p;
    }
    T* operator->() const noexcept
    {
        assert(p);
        return p;
    }
    // For out-parameters: filling a pointer that still holds a reference would leak it.
    T** operator&() noexcept
    {
        assert(!p);
        return &p;
    }
    bool operator!() const noexcept { return p == nullptr; }

    void Release() noexcept
    {
        if (T* old = p) {
            p = nullptr;
            old->Release();
        }
    }
    // Takes over a reference the caller owns.
    // Takes over the caller's reference to lp; the one held so far goes, also
    // when it is a reference to the same object.
    void Attach(T* lp) noexcept
    {
        if (p) p->Release();
        p = lp;
    }
    T* Detach() noexcept
    {
        T* out = p;
        p = nullptr;
        return out;
    }
    HRESULT CopyTo(T** out) const noexcept
    {
        if (!out) return E_POINTER;
        *out = p;
        if (p) p->AddRef();
        return S_OK;
    }
    template <class Q> HRESULT QueryInterface(Q** out) const noexcept
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!p) return E_POINTER;
        return p->QueryInterface(winc::iid_of<Q>(), reinterpret_cast<void**>(out));
    }
    // COM identity: two pointers name the same object when their IUnknowns are equal.
    bool IsEqualObject(IUnknown* other) const noexcept
    {
        if (!p || !other) return !p && !other;
        IUnknown* mine = winc::atl_detail::identity_of(p);
        IUnknown* theirs = winc::atl_detail::identity_of(other);
        bool same = mine && mine == theirs;
        if (mine) mine->Release();
        if (theirs) theirs->Release();
        return same;
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) noexcept
    {
        assert(!p);
        return ::CoCreateInstance(clsid, outer, context, winc::iid_of<T>(), reinterpret_cast<void**>(&p));
    }

    T* p = nullptr;
};

// Acquires T by QueryInterface from whatever interface it is given.
template <class T> class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(std::nullptr_t) noexcept {}
    CComQIPtr(T* lp) noexcept requires(!std::is_same_v<T, IUnknown>) : CComPtr<T>(lp) {}
    CComQIPtr(IUnknown* lp) noexcept { query(lp); }
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    CComQIPtr(CComQIPtr&& other) noexcept : CComPtr<T>(std::move(other)) {}
    CComQIPtr(const CComPtr<T>& other) noexcept : CComPtr<T>(other.p) {}

    CComQIPtr& operator=(T* lp) noexcept requires(!std::is_same_v<T, IUnknown>)
    {
        CComPtr<T>::operator=(lp);
        return *this;
    }
    CComQIPtr& operator=(IUnknown* lp) noexcept
    {
        CComQIPtr fresh(lp);
        CComPtr<T>::operator=(std::move(fresh));
        return *this;
    }
    CComQIPtr& operator=(const CComQIPtr& other) noexcept
    {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    CComQIPtr& operator=(CComQIPtr&& other) noexcept
    {
        CComPtr<T>::operator=(std::move(other));
        return *this;
    }

private:
    void query(IUnknown* lp) noexcept
    {
        void* found = nullptr;
        if (lp && SUCCEEDED(lp->QueryInterface(winc::iid_of<T>(), &found))) this->p = static_cast<T*>(found);
    }
};

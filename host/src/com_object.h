// The base of every host COM class: reference counting, the server's object
// count and a QueryInterface that answers exactly the interfaces a class lists.
//
//   class point final : public host::com_object<point, stelmar::geometry, stelmar::point> {...};
//
// Which interfaces an object answers steers the callers (a missing one is an
// ordinary answer), so the list in the base is the whole QueryInterface table:
// IUnknown plus each listed interface, E_NOINTERFACE for anything else.
// Stelmar interfaces derive from IUnknown directly, so nothing is answered
// through an interface's own bases.
#pragma once

#include "host_error.h"
#include "module_lock.h"

#include "winc/unknown.h"

#include <atomic>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace host {

template <class Derived, class First, class... Rest>
class com_object : public First, public Rest... {
    static_assert(std::is_base_of_v<IUnknown, First> && (std::is_base_of_v<IUnknown, Rest> && ...));
    // IUnknown as a listed base would be ambiguous beside any other interface.
    static_assert(sizeof...(Rest) == 0 ||
                  (!std::is_same_v<First, IUnknown> && (!std::is_same_v<Rest, IUnknown> && ...)));

public:
    com_object(const com_object&) = delete;
    com_object& operator=(const com_object&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr) return E_POINTER;
        void* found = nullptr;
        if (riid == IID_IUnknown) {
            found = identity();
        } else {
            (void)((riid == winc::iid_of<First>() && (found = static_cast<First*>(this))) ||
                   ... || (riid == winc::iid_of<Rest>() && (found = static_cast<Rest*>(this))));
        }
        *object = found;
        if (found == nullptr) return E_NOINTERFACE;
        static_cast<Derived*>(this)->AddRef(); // no virtual call for a final class
        return S_OK;
    }

    ULONG AddRef() override
    {
        if constexpr (plain_counts()) {
            const ULONG count = refs_.load(std::memory_order_relaxed) + 1;
            refs_.store(count, std::memory_order_relaxed);
            return count;
        } else {
            return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
        }
    }

    ULONG Release() override
    {
        ULONG left = 0;
        if constexpr (plain_counts()) {
            left = refs_.load(std::memory_order_relaxed) - 1;
            refs_.store(left, std::memory_order_relaxed);
        } else {
            left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        }
        if (left == 0) dispose(static_cast<Derived*>(this));
        return left;
    }

    // Builds an object and hands out the interface asked for; that reference is
    // the only one, so a refused interface destroys the object again. Nothing
    // thrown by a constructor leaves: it becomes the failure HRESULT with the
    // text in the thread's error object.
    template <class... Args>
    static HRESULT create_instance(REFIID riid, void** object, Args&&... args)
    {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        Derived* made = nullptr;
        try {
            made = new Derived(std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const std::exception& e) {
            return report_failure(E_FAIL, e.what());
        } catch (...) {
            return report_failure(E_FAIL, "unexpected failure while creating a host object");
        }
        return hand_out_made(made, riid, object);
    }

    // Hands out `made`, which nobody holds yet, as the interface asked for;
    // a refused interface disposes of it again.
    static HRESULT hand_out_made(Derived* made, REFIID riid, void** object)
    {
        made->AddRef();
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }

    // A class whose objects only ever live on the host thread, in its
    // single-threaded apartment, declares
    //     static constexpr bool apartment_counted = true;
    // and is counted with plain loads and stores, as ATL's single-threaded
    // model counts: a count only one thread touches needs no locked update.
    // The objects a read hands out per row (rows, geometries) are counted
    // several times a row, and the locked updates were a fifth of the
    // reading thread's time. Every other class keeps atomic updates (the
    // portal classes are used on any thread).
    static constexpr bool plain_counts()
    {
        if constexpr (requires { Derived::apartment_counted; }) return Derived::apartment_counted;
        else return false;
    }

    // The references held now. Only a holder of one of them can make sense of
    // the count: 1 tells it that nobody else can reach the object.
    ULONG reference_count() const noexcept { return refs_.load(std::memory_order_acquire); }

protected:
    com_object() { object_created(); }

    // The last reference is gone. A class that keeps its objects for reuse
    // declares
    //     static void recycle(Derived*) noexcept;
    // which takes the object instead of delete.
    static void dispose(Derived* object) noexcept
    {
        if constexpr (requires { Derived::recycle(object); }) Derived::recycle(object);
        else delete object;
    }

    ~com_object() { object_destroyed(); }

    // The one IUnknown pointer of the object: COM compares identity through it.
    IUnknown* identity() { return static_cast<First*>(this); }

private:
    std::atomic<ULONG> refs_{0};
};

} // namespace host

// An in-process COM server: DllGetClassObject hands out a class factory for
// CLSID_TestCounter.
#include "test_server.h"
#include "winc/com.h"

#include <atomic>

namespace {

// Counts the counters made so far. Each counter's serial_ takes ++made, so the first object
// reports 1.
std::atomic<LONG> made{0};

class counter final : public ITestCounter {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid != IID_IUnknown && riid != winc::iid_of<ITestCounter>()) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // Deletes the object once the last reference is gone. The decremented value is read once,
        // so two threads cannot both see zero.
        ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }
    HRESULT Serial(LONG* value) override
    {
        *value = serial_;
        return S_OK;
    }

private:
    std::atomic<ULONG> refs_{0};
    LONG serial_ = ++made;
};

class factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = this;
        // No AddRef: the factory is a static object whose AddRef and Release do nothing, unlike
        // counter::QueryInterface.
        return S_OK;
    }
    // A static object: references need no counting.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The new counter starts at 0 references. AddRef takes it to 1 so that Release after
        // QueryInterface either leaves the caller's one reference (1 to 2 to 1) or, when the
        // interface is refused, deletes it (1 to 0).
        auto* c = new counter;
        c->AddRef();
        HRESULT hr = c->QueryInterface(riid, object);
        c->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

factory the_factory;

} // namespace

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    *object = nullptr;
    if (clsid != CLSID_TestCounter) return CLASS_E_CLASSNOTAVAILABLE;
    // Only CLSID_TestCounter is served; the requested factory interface goes through the static
    // factory's QueryInterface.
    return the_factory.QueryInterface(riid, object);
}

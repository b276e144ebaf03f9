// The error object and the thread's slot for it. The object lives in task
// memory, so allocation-failure injection reaches CreateErrorInfo too.
#include "winc/com.h"
#include "winc/memory.h"
#include "winc/text.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace {

// One object serves both interfaces: CreateErrorInfo hands out the ICreateErrorInfo face for
// filling in, and the IErrorInfo face is reached by QueryInterface; both share one reference count
// and one set of fields guarded by lock_.
class error_object final : public ICreateErrorInfo, public IErrorInfo {
public:
    static error_object* create()
    {
        void* memory = CoTaskMemAlloc(sizeof(error_object));
        // Placement new into task memory: Release runs the destructor and frees the block with
        // CoTaskMemFree, so the object must never be deleted.
        return memory ? new (memory) error_object : nullptr;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        // IUnknown answers with the ICreateErrorInfo base, so every IUnknown query on the object
        // yields the same pointer.
        if (riid == IID_IUnknown || riid == IID_ICreateErrorInfo) {
            *object = static_cast<ICreateErrorInfo*>(this);
        } else if (riid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count starts at 1 for the creator; whichever Release takes it to 0 destroys and
        // frees the object.
        const ULONG left = --refs_;
        if (left == 0) {
            this->~error_object();
            CoTaskMemFree(this);
        }
        return left;
    }

    HRESULT SetGUID(REFGUID guid) override
    {
        std::lock_guard guard(lock_);
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR text) override { return store(source_, text); }
    HRESULT SetDescription(LPOLESTR text) override { return store(description_, text); }
    HRESULT SetHelpFile(LPOLESTR text) override { return store(help_file_, text); }
    HRESULT SetHelpContext(DWORD context) override
    {
        std::lock_guard guard(lock_);
        help_context_ = context;
        return S_OK;
    }

    HRESULT GetGUID(GUID* guid) override
    {
        if (!guid) return E_INVALIDARG;
        std::lock_guard guard(lock_);
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* text) override { return copy(source_, text); }
    HRESULT GetDescription(BSTR* text) override { return copy(description_, text); }
    HRESULT GetHelpFile(BSTR* text) override { return copy(help_file_, text); }
    HRESULT GetHelpContext(DWORD* context) override
    {
        if (!context) return E_INVALIDARG;
        std::lock_guard guard(lock_);
        *context = help_context_;
        return S_OK;
    }

private:
    error_object() = default;
    ~error_object()
    {
        SysFreeString(source_);
        SysFreeString(description_);
        SysFreeString(help_file_);
    }

    // A copy up to the terminator; a null text clears the field. Out of memory
    // leaves the old text in place.
    HRESULT store(BSTR& field, LPOLESTR text)
    {
        BSTR copy = nullptr;
        // The string is copied before taking the lock and the old one freed after it, so only the
        // pointer swap runs under lock_.
        if (text && !(copy = SysAllocString(text))) return E_OUTOFMEMORY;
        {
            std::lock_guard guard(lock_);
            std::swap(field, copy);
        }
        SysFreeString(copy);
        return S_OK;
    }

    HRESULT copy(BSTR field, BSTR* out)
    {
        if (!out) return E_INVALIDARG;
        std::lock_guard guard(lock_);
        *out = field ? SysAllocStringLen(field, SysStringLen(field)) : nullptr;
        return field && !*out ? E_OUTOFMEMORY : S_OK;
    }

    std::atomic<ULONG> refs_{1};
    std::mutex lock_;
    GUID guid_{};
    BSTR source_ = nullptr;
    BSTR description_ = nullptr;
    BSTR help_file_ = nullptr;
    DWORD help_context_ = 0;
};

// The thread's error object; whatever nobody read is released when the thread ends.
struct error_slot {
    // Owns one reference to the stored object.
    IErrorInfo* object = nullptr;
    ~error_slot()
    {
        if (IErrorInfo* left = std::exchange(object, nullptr)) left->Release();
    }
};
thread_local error_slot thread_error;

} // namespace

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo** object)
{
    if (!object) return E_INVALIDARG;
    *object = error_object::create();
    return *object ? S_OK : E_OUTOFMEMORY;
}

extern "C" HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* object)
{
    if (reserved != 0) return E_INVALIDARG;
    // AddRef before the old one is released, so storing the object already in the slot raises its
    // count to 2 and drops it back to 1 instead of freeing it.
    if (object) object->AddRef();
    // Released after the slot holds the new object, in case the old one's
    // destructor looks at the slot.
    if (IErrorInfo* old = std::exchange(thread_error.object, object)) old->Release();
    return S_OK;
}

extern "C" HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** object)
{
    if (!object || reserved != 0) return E_INVALIDARG;
    *object = std::exchange(thread_error.object, nullptr);
    return *object ? S_OK : S_FALSE;
}

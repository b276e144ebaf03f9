// SAFEARRAY. One block holds a hidden prefix and the descriptor:
//   [4 unused][IID: 16][VARTYPE: 4][SAFEARRAY with cDims bounds]
// so the VARTYPE sits 4 bytes and the IID 20 bytes before the descriptor, and
// the descriptor keeps pointer alignment. Data is a second block; both come
// from the task allocator so that failure injection reaches them.
#include "winc/memory.h"
#include "winc/safearray.h"
#include "winc/variant.h"

#include "value_size.h"

#include <atomic>
#include <cstring>

namespace {

// 4 unused bytes, a 16-byte IID and a 4-byte VARTYPE: the descriptor starts 24 bytes into its
// block.
constexpr size_t prefix_size = 24;
constexpr size_t iid_offset = 20;
constexpr size_t vartype_offset = 4;
// Lock counts stop here; SafeArrayLock refuses to go past it.
constexpr ULONG max_locks = 0xFFFF;
// Nothing of ours allocated these data blocks, so they are never freed or moved.
constexpr USHORT foreign_data = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

unsigned char* raw(SAFEARRAY* psa) { return reinterpret_cast<unsigned char*>(psa); }

void store_vartype(SAFEARRAY* psa, VARTYPE vt)
{
    uint32_t v = vt;
    // The VARTYPE is widened to 4 bytes to fill its slot in the prefix.
    std::memcpy(raw(psa) - vartype_offset, &v, sizeof v);
}

VARTYPE stored_vartype(SAFEARRAY* psa)
{
    uint32_t v;
    std::memcpy(&v, raw(psa) - vartype_offset, sizeof v);
    return VARTYPE(v);
}

void store_iid(SAFEARRAY* psa, const GUID& iid) { std::memcpy(raw(psa) - iid_offset, &iid, sizeof iid); }

GUID stored_iid(SAFEARRAY* psa)
{
    GUID g;
    std::memcpy(&g, raw(psa) - iid_offset, sizeof g);
    return g;
}

// BSTR and VARIANT arrays record a VARTYPE in the prefix. Interface arrays record an IID instead,
// and SafeArrayGetVartype answers for them from these flags.
USHORT features_for(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_VARIANT:
        return FADF_VARIANT | FADF_HAVEVARTYPE;
    case VT_UNKNOWN:
        return FADF_UNKNOWN | FADF_HAVEIID;
    case VT_DISPATCH:
        return FADF_DISPATCH | FADF_HAVEIID;
    default:
        return FADF_HAVEVARTYPE;
    }
}

bool element_count(const SAFEARRAY* psa, size_t& count)
{
    // The product of every dimension's element count. Bounds of 3 and 4 give 12, and any zero
    // count gives 0. An overflow returns false.
    count = 1;
    for (USHORT i = 0; i < psa->cDims; ++i)
        if (__builtin_mul_overflow(count, size_t(psa->rgsabound[i].cElements), &count)) return false;
    return true;
}

bool data_size(const SAFEARRAY* psa, size_t& bytes)
{
    size_t count;
    // 12 elements of 8 bytes give 96. Sizes above half the address space are refused as well as
    // overflowing products.
    return element_count(psa, count) && !__builtin_mul_overflow(count, size_t(psa->cbElements), &bytes) &&
           bytes <= SIZE_MAX / 2;
}

// The upper bound must be a LONG, or GetUBound could not report it.
bool bound_fits(const SAFEARRAYBOUND& b) { return int64_t(b.lLbound) + int64_t(b.cElements) - 1 <= INT32_MAX; }

void* element_at(SAFEARRAY* psa, size_t index)
{
    // The flat index is not checked here; SafeArrayPtrOfIndex validates indices.
    return static_cast<unsigned char*>(psa->pvData) + index * psa->cbElements;
}

// Frees what elements [first, first + count) own and zeroes them.
void release_elements(SAFEARRAY* psa, size_t first, size_t count)
{
    // The feature flags choose how each element is freed; plain elements are only zeroed.
    if (!psa->pvData || count == 0) return;
    for (size_t i = first; i < first + count; ++i) {
        void* e = element_at(psa, i);
        if (psa->fFeatures & FADF_BSTR) {
            SysFreeString(*static_cast<BSTR*>(e));
        } else if (psa->fFeatures & FADF_VARIANT) {
            VariantClear(static_cast<VARIANT*>(e));
        } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (auto* p = *static_cast<IUnknown**>(e)) p->Release();
        }
    }
    // Zeroed slots read as null pointers or VT_EMPTY, so releasing them again frees nothing.
    std::memset(element_at(psa, first), 0, count * psa->cbElements);
}

// Copies one element into zeroed (or VT_EMPTY) storage at `to`.
HRESULT copy_element(const SAFEARRAY* psa, const void* from, void* to)
{
    if (psa->fFeatures & FADF_BSTR) {
        BSTR s = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (s && !(copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s))))
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(to) = copy;
    } else if (psa->fFeatures & FADF_VARIANT) {
        auto* v = static_cast<VARIANT*>(to);
        // VariantCopy clears its destination first, so the target is made empty before it is
        // treated as a VARIANT.
        VariantInit(v);
        return VariantCopy(v, static_cast<const VARIANT*>(from));
    } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* p = *static_cast<IUnknown* const*>(from);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(to) = p;
    } else {
        // Every other type is copied as cbElements raw bytes.
        std::memcpy(to, from, psa->cbElements);
    }
    return S_OK;
}

// Holds a lock for the duration of an element access.
class lock_guard {
public:
    explicit lock_guard(SAFEARRAY* psa) : psa_(psa), hr_(SafeArrayLock(psa)) {}
    ~lock_guard()
    {
        // A failed lock, with the count at its cap, is not undone; callers check result() before
        // touching elements.
        if (SUCCEEDED(hr_)) SafeArrayUnlock(psa_);
    }
    lock_guard(const lock_guard&) = delete;
    lock_guard& operator=(const lock_guard&) = delete;
    HRESULT result() const { return hr_; }

private:
    SAFEARRAY* psa_;
    HRESULT hr_;
};

} // namespace

extern "C" HRESULT SafeArrayAllocDescriptor(UINT dims, SAFEARRAY** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // cDims is a USHORT, which bounds the dimension count.
    if (dims == 0 || dims > 0xFFFF) return E_INVALIDARG;
    // The SAFEARRAY type already holds one bound, so two dimensions take 24 + sizeof(SAFEARRAY) +
    // one more SAFEARRAYBOUND.
    size_t bytes = prefix_size + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(bytes));
    if (!block) return E_OUTOFMEMORY;
    // Zeroing gives an empty prefix, zero locks, no features and no data.
    std::memset(block, 0, bytes);
    // Callers see only the address past the prefix; SafeArrayDestroyDescriptor steps back by
    // prefix_size to free the block.
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + prefix_size);
    psa->cDims = USHORT(dims);
    *out = psa;
    return S_OK;
}

extern "C" HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT dims, SAFEARRAY** out)
{
    if (out) *out = nullptr;
    ULONG size = winc::detail::value_size(vt);
    // A zero size from value_size rejects the type before anything is allocated.
    if (!size) return E_INVALIDARG;
    HRESULT hr = SafeArrayAllocDescriptor(dims, out);
    if (FAILED(hr)) return hr;
    SAFEARRAY* psa = *out;
    psa->fFeatures = features_for(vt);
    psa->cbElements = size;
    store_vartype(psa, vt);
    // Interface arrays start with the IID of their interface; SafeArraySetIID can replace it.
    if (vt == VT_UNKNOWN) store_iid(psa, IID_IUnknown);
    if (vt == VT_DISPATCH) store_iid(psa, IID_IDispatch);
    return S_OK;
}

extern "C" HRESULT SafeArrayAllocData(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    size_t bytes;
    // An element count or byte size that overflows is reported as out of memory.
    if (!data_size(psa, bytes)) return E_OUTOFMEMORY;
    void* data = CoTaskMemAlloc(bytes);
    if (!data) return E_OUTOFMEMORY;
    std::memset(data, 0, bytes);
    psa->pvData = data;
    return S_OK;
}

extern "C" HRESULT SafeArrayDestroyData(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    size_t count;
    // What the elements own is freed even in a foreign data block. Only freeing the block itself
    // is skipped when FADF_AUTO, FADF_STATIC or FADF_EMBEDDED is set.
    if (psa->pvData && element_count(psa, count)) release_elements(psa, 0, count);
    if (!(psa->fFeatures & foreign_data)) {
        CoTaskMemFree(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

extern "C" HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    // pvData is not touched here, which is why SafeArrayDestroy frees the data first.
    CoTaskMemFree(raw(psa) - prefix_size);
    return S_OK;
}

extern "C" SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds)
{
    // Every bound is checked before anything is allocated.
    if (!bounds || dims == 0) return nullptr;
    for (UINT i = 0; i < dims; ++i)
        if (!bound_fits(bounds[i])) return nullptr;
    SAFEARRAY* psa = nullptr;
    if (FAILED(SafeArrayAllocDescriptorEx(vt, dims, &psa))) return nullptr;
    // The bounds are stored in reverse order. Caller bounds {2 elements from 0} then {3 from 1}
    // give rgsabound[0] = {3, 1} and rgsabound[1] = {2, 0}; GetLBound maps them back.
    for (UINT i = 0; i < dims; ++i) psa->rgsabound[dims - 1 - i] = bounds[i];
    if (FAILED(SafeArrayAllocData(psa))) {
        // The descriptor is freed when the data block cannot be allocated.
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements)
{
    // SAFEARRAYBOUND holds the element count first, then the lower bound.
    SAFEARRAYBOUND bound{elements, lower_bound};
    return SafeArrayCreate(vt, 1, &bound);
}

extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    // Its result is not checked; it fails only for a null or locked array, and both are ruled out
    // above.
    SafeArrayDestroyData(psa);
    return SafeArrayDestroyDescriptor(psa);
}

extern "C" HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    // The count is changed atomically, so concurrent lockers need no mutex. A failed
    // compare-exchange reloads n and the cap is checked again; at the cap the count is left
    // unchanged.
    std::atomic_ref<ULONG> locks(psa->cLocks);
    ULONG n = locks.load();
    do {
        if (n >= max_locks) return E_UNEXPECTED;
    } while (!locks.compare_exchange_weak(n, n + 1));
    return S_OK;
}

extern "C" HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    std::atomic_ref<ULONG> locks(psa->cLocks);
    ULONG n = locks.load();
    do {
        // Unlocking at zero is refused, so the count never wraps.
        if (n == 0) return E_UNEXPECTED;
    } while (!locks.compare_exchange_weak(n, n - 1));
    return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data)
{
    if (!psa || !data) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    // The lock stays until SafeArrayUnaccessData, and Redim and the destroy calls refuse locked
    // arrays, so the pointer stays valid meanwhile.
    if (FAILED(hr)) return hr;
    *data = psa->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

extern "C" HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* new_bound)
{
    if (!psa || !new_bound || !bound_fits(*new_bound)) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    // Fixed-size arrays and foreign data blocks cannot be resized.
    if (psa->fFeatures & (foreign_data | FADF_FIXEDSIZE)) return E_INVALIDARG;
    size_t old_count, inner = 1, new_count, new_bytes;
    if (!element_count(psa, old_count)) return E_INVALIDARG;
    // Multiplies every dimension except rgsabound[0], the only one Redim changes. With
    // rgsabound[0] at 3 and rgsabound[1] at 4, inner is 4, and a new count of 5 gives 20 elements.
    for (USHORT i = 1; i < psa->cDims; ++i)
        if (__builtin_mul_overflow(inner, size_t(psa->rgsabound[i].cElements), &inner)) return E_OUTOFMEMORY;
    if (__builtin_mul_overflow(inner, size_t(new_bound->cElements), &new_count) ||
        __builtin_mul_overflow(new_count, size_t(psa->cbElements), &new_bytes) || new_bytes > SIZE_MAX / 2)
        return E_OUTOFMEMORY;
    // The last dimension varies slowest, so elements come and go at the end.
    if (new_count > old_count) {
        void* grown = CoTaskMemRealloc(psa->pvData, new_bytes);
        if (!grown) return E_OUTOFMEMORY;
        psa->pvData = grown;
        // New slots start zeroed. Growing from 12 to 20 elements zeroes elements 12 through 19.
        std::memset(element_at(psa, old_count), 0, (new_count - old_count) * psa->cbElements);
    } else if (new_count < old_count) {
        // Dropped elements are released before the block shrinks, while what they own is still
        // reachable.
        release_elements(psa, new_count, old_count - new_count);
        // A failed shrink leaves the larger block, which is still correct.
        if (new_bytes)
            if (void* shrunk = CoTaskMemRealloc(psa->pvData, new_bytes)) psa->pvData = shrunk;
    }
    // The lower bound of that dimension changes too.
    psa->rgsabound[0] = *new_bound;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt)
{
    if (!psa || !vt) return E_INVALIDARG;
    // Checked in this order: stored VARTYPE, record, dispatch, unknown.
    if (psa->fFeatures & FADF_HAVEVARTYPE)
        *vt = stored_vartype(psa);
    else if (psa->fFeatures & FADF_RECORD)
        *vt = VT_RECORD;
    else if (psa->fFeatures & FADF_DISPATCH)
        *vt = VT_DISPATCH;
    else if (psa->fFeatures & FADF_UNKNOWN)
        *vt = VT_UNKNOWN;
    else
        return E_INVALIDARG;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* iid)
{
    if (!psa || !iid || !(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
    *iid = stored_iid(psa);
    return S_OK;
}

extern "C" HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID iid)
{
    if (!psa || !(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
    store_iid(psa, iid);
    return S_OK;
}

extern "C" UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

extern "C" UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

extern "C" HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lower_bound)
{
    if (!psa || !lower_bound) return E_INVALIDARG;
    // Dimensions count from 1 in the caller's order; storage is reversed, so dimension 1 is
    // rgsabound[cDims - 1].
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    *lower_bound = psa->rgsabound[psa->cDims - dim].lLbound;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upper_bound)
{
    if (!psa || !upper_bound) return E_INVALIDARG;
    if (dim < 1 || dim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - dim];
    *upper_bound = LONG(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

extern "C" HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element)
{
    if (!psa || !indices || !element) return E_INVALIDARG;
    size_t offset = 0, stride = 1;
    // indices[i] follows the caller's dimension order, and the first index varies fastest. With
    // caller bounds of 2 and 3 elements from 0, indices {1, 2} give offset 1 + 2 * 2 = 5.
    for (USHORT i = 0; i < psa->cDims; ++i) {
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - i];
        int64_t at = int64_t(indices[i]) - b.lLbound;
        if (at < 0 || at >= int64_t(b.cElements)) return DISP_E_BADINDEX;
        offset += size_t(at) * stride;
        stride *= b.cElements;
    }
    // Indices are checked first, so an array without data reports E_UNEXPECTED only for valid
    // indices.
    if (!psa->pvData) return E_UNEXPECTED;
    *element = element_at(psa, offset);
    return S_OK;
}

extern "C" HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value)
{
    if (!psa || !indices || !value) return E_INVALIDARG;
    // The lock is held through the copy, so the array cannot be resized or destroyed meanwhile.
    lock_guard lock(psa);
    if (FAILED(lock.result())) return lock.result();
    void* element;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr)) return hr;
    if (psa->fFeatures & FADF_VARIANT) {
        // The caller's VARIANT is an out value: whatever it held is not ours to clear.
        VARIANT copy;
        VariantInit(&copy);
        hr = VariantCopy(&copy, static_cast<const VARIANT*>(element));
        // The caller's VARIANT is written only when the copy succeeded.
        if (SUCCEEDED(hr)) *static_cast<VARIANT*>(value) = copy;
        return hr;
    }
    // BSTR and interface elements come back as the caller's own copy or reference.
    return copy_element(psa, element, value);
}

extern "C" HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* value)
{
    if (!psa || !indices) return E_INVALIDARG;
    // BSTR and interface arrays take the BSTR or pointer itself in value, and it may be null.
    // Other types take a pointer to the element's bytes.
    bool by_pointer = !(psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH));
    if (by_pointer && !value) return E_INVALIDARG;
    lock_guard lock(psa);
    if (FAILED(lock.result())) return lock.result();
    void* element;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr)) return hr;
    // VariantCopy clears the element's old contents before copying into it.
    if (psa->fFeatures & FADF_VARIANT) return VariantCopy(static_cast<VARIANT*>(element), static_cast<VARIANT*>(value));
    if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
        // The new value is copied before the old one goes: value may be the element itself.
        unsigned char fresh[sizeof(void*)];
        // &value passes the BSTR or interface pointer that value itself holds.
        hr = copy_element(psa, &value, fresh);
        if (FAILED(hr)) return hr;
        // The element's index is recovered from its byte offset.
        release_elements(psa, size_t(static_cast<unsigned char*>(element) - static_cast<unsigned char*>(psa->pvData)) /
                                  psa->cbElements,
                         1);
        std::memcpy(element, fresh, sizeof fresh);
        return S_OK;
    }
    // memmove, since value may overlap the element.
    std::memmove(element, value, psa->cbElements);
    return S_OK;
}

extern "C" HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out)
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // A null source gives a null copy and success.
    if (!psa) return S_OK;
    if (psa->fFeatures & FADF_RECORD) return E_NOTIMPL;
    size_t count;
    if (!element_count(psa, count)) return E_INVALIDARG;
    SAFEARRAY* copy = nullptr;
    HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
    if (FAILED(hr)) return hr;
    // The copy owns its data block, so the foreign flags are dropped and destroying the copy frees
    // the block.
    copy->fFeatures = USHORT(psa->fFeatures & ~foreign_data);
    copy->cbElements = psa->cbElements;
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    // The copied prefix carries the VARTYPE and IID over.
    std::memcpy(raw(copy) - prefix_size, raw(psa) - prefix_size, prefix_size);
    hr = SafeArrayAllocData(copy);
    // Elements are copied into zeroed storage, and an array without data gets an all-zero block.
    // On the first failure the copy is destroyed, which frees the elements copied so far.
    for (size_t i = 0; SUCCEEDED(hr) && psa->pvData && i < count; ++i)
        hr = copy_element(psa, element_at(psa, i), element_at(copy, i));
    if (FAILED(hr)) {
        SafeArrayDestroy(copy);
        return hr;
    }
    *out = copy;
    return S_OK;
}

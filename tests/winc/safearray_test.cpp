/*
 * Tests the SAFEARRAY functions through both their return codes and the raw descriptor and data
 * memory. The tests cover creation for each element type, the order in which the element type is
 * looked up, lock counting, resizing, bounds and index layout, copying elements in and out,
 * freeing owned elements on destroy, deep copy, allocation failures, and managing the descriptor
 * and data separately. The helpers below read the data block directly, so tests can check layout
 * and ownership and not only results. Allocation counting, injected out-of-memory failures and the
 * reference-counted test object come from value_test_support.h.
 */
#include "winc/safearray.h"
#include "winc/variant.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using winc_test::allocations_of;
using winc_test::counted_unknown;
using winc_test::failing_allocations;

// True when pointers are 8 bytes wide. The offsets of pvData and rgsabound below depend on it.
constexpr bool lp64 = sizeof(void*) == 8;
// Pins the descriptor layout that the tests read directly: two USHORTs, then two ULONGs, then the
// data pointer. The pointer sits at 16 on 64-bit, after 4 bytes of padding following cLocks at 8,
// or at 12 on 32-bit, with the bounds array right after it.
static_assert(offsetof(SAFEARRAY, cDims) == 0 && offsetof(SAFEARRAY, fFeatures) == 2);
static_assert(offsetof(SAFEARRAY, cbElements) == 4 && offsetof(SAFEARRAY, cLocks) == 8);
static_assert(offsetof(SAFEARRAY, pvData) == (lp64 ? 16 : 12));
static_assert(offsetof(SAFEARRAY, rgsabound) == (lp64 ? 24 : 16));
// Each bound is cElements followed by lLbound, 4 bytes each, which is why the bounds in this file
// are written as {count, lower}.
static_assert(sizeof(SAFEARRAYBOUND) == 8 && offsetof(SAFEARRAYBOUND, lLbound) == 4);

// Reads the 32-bit word stored just before the descriptor. The creation test expects this word to
// hold the element type whenever FADF_HAVEVARTYPE is set. memcpy avoids an unaligned, type-punned
// read through the char pointer.
uint32_t hidden_vartype(SAFEARRAY* psa)
{
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<char*>(psa) - 4, 4);
    return v;
}

// Checks raw bytes from the start of the data block. Callers pass count times element size, e.g. 3
// * 16 = 48 bytes for a three-element VT_DECIMAL vector.
bool all_zero(SAFEARRAY* psa, size_t bytes)
{
    auto* p = static_cast<const unsigned char*>(psa->pvData);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i]) return false;
    return true;
}

// Returns the text at slot i counted from the start of the data, ignoring the lower bound, without
// copying the BSTR. Using SysStringLen keeps embedded nulls in the result.
std::u16string text_at(SAFEARRAY* psa, LONG i)
{
    BSTR b = static_cast<BSTR*>(psa->pvData)[i];
    return winc_test::text_of(b, SysStringLen(b));
}

// Builds a zero-based BSTR vector by storing fresh strings straight into the data block, bypassing
// SafeArrayPutElement. The array then owns them and frees them on destroy.
SAFEARRAY* bstr_vector(std::initializer_list<const char16_t*> texts)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, ULONG(texts.size()));
    LONG i = 0;
    for (const char16_t* t : texts) static_cast<BSTR*>(psa->pvData)[i++] = SysAllocString(t);
    return psa;
}

TEST(SafeArray, CreationSetsFeaturesElementSizeAndType)
{
    struct creation_case {
        VARTYPE vt;
        USHORT features;
        ULONG element_size;
    };
    // Pointer-sized elements follow the platform and VT_VARIANT uses the VARIANT struct size. The
    // two interface types get FADF_HAVEIID in place of FADF_HAVEVARTYPE.
    const creation_case cases[] = {
        {VT_I4, FADF_HAVEVARTYPE, 4},
        {VT_R8, FADF_HAVEVARTYPE, 8},
        {VT_R4, FADF_HAVEVARTYPE, 4},
        {VT_BOOL, FADF_HAVEVARTYPE, 2},
        {VT_UI1, FADF_HAVEVARTYPE, 1},
        {VT_I8, FADF_HAVEVARTYPE, 8},
        {VT_DATE, FADF_HAVEVARTYPE, 8},
        {VT_DECIMAL, FADF_HAVEVARTYPE, 16},
        {VT_BSTR, FADF_BSTR | FADF_HAVEVARTYPE, sizeof(void*)},
        {VT_VARIANT, FADF_VARIANT | FADF_HAVEVARTYPE, sizeof(VARIANT)},
        {VT_UNKNOWN, FADF_UNKNOWN | FADF_HAVEIID, sizeof(void*)},
        {VT_DISPATCH, FADF_DISPATCH | FADF_HAVEIID, sizeof(void*)},
    };
    for (const auto& c : cases) {
        SAFEARRAY* psa = SafeArrayCreateVector(c.vt, 0, 3);
        ASSERT_NE(psa, nullptr) << c.vt;
        EXPECT_EQ(psa->fFeatures, c.features) << c.vt;
        EXPECT_EQ(psa->cbElements, c.element_size) << c.vt;
        EXPECT_EQ(SafeArrayGetElemsize(psa), c.element_size);
        EXPECT_EQ(SafeArrayGetDim(psa), 1u);
        EXPECT_EQ(psa->cLocks, 0u);
        EXPECT_EQ(psa->rgsabound[0].cElements, 3u);
        ASSERT_NE(psa->pvData, nullptr);
        // New data must be zero-filled for every type, so BSTR and interface slots start as null.
        EXPECT_TRUE(all_zero(psa, 3 * c.element_size)) << c.vt;
        VARTYPE vt = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
        // The hidden type word exists only with FADF_HAVEVARTYPE. Interface arrays instead carry
        // an IID, and SafeArrayGetIID returns E_INVALIDARG for every other array.
        if (c.features & FADF_HAVEVARTYPE) {
            EXPECT_EQ(hidden_vartype(psa), c.vt);
        }
        GUID iid{};
        if (c.features & FADF_HAVEIID) {
            EXPECT_EQ(SafeArrayGetIID(psa, &iid), S_OK);
            EXPECT_EQ(iid, c.vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch);
        } else {
            EXPECT_EQ(SafeArrayGetIID(psa, &iid), E_INVALIDARG);
        }
        EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    }
}

TEST(SafeArray, UnsupportedTypesAndShapesGiveNull)
{
    for (int vt : {int(VT_EMPTY), int(VT_NULL), int(VT_LPSTR), int(VT_LPWSTR), int(VT_RECORD), 15, VT_ARRAY | VT_I4,
                   VT_BYREF | VT_I4, 0xFFF})
        EXPECT_EQ(SafeArrayCreateVector(VARTYPE(vt), 0, 1), nullptr) << vt;
    // Two dimensions of 0xFFFFFFFF elements at 8 bytes each need about 2^67 bytes, which overflows
    // any size computation, so creation must refuse.
    SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr) << "size overflow";
    // A lower bound of 0x7FFFFFFF with 2 elements gives an upper bound of 0x80000000, one past the
    // largest LONG.
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0x7FFFFFFF, 2), nullptr) << "upper bound beyond LONG";
    // Zero dimensions and a null bounds pointer are both refused with null.
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, huge), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
}

TEST(SafeArray, GetVartypeFollowsTheDocumentedOrder)
{
    struct order_case {
        USHORT features;
        HRESULT hr;
        VARTYPE vt;
    };
    // On top of a descriptor whose hidden type is VT_R8.
    const order_case cases[] = {
        {FADF_HAVEVARTYPE | FADF_DISPATCH | FADF_UNKNOWN | FADF_RECORD, S_OK, VT_R8},
        {FADF_RECORD | FADF_DISPATCH, S_OK, VT_RECORD},
        {FADF_DISPATCH | FADF_UNKNOWN, S_OK, VT_DISPATCH},
        {FADF_UNKNOWN | FADF_HAVEIID, S_OK, VT_UNKNOWN},
        {FADF_BSTR, E_INVALIDARG, VT_EMPTY},
        {FADF_VARIANT, E_INVALIDARG, VT_EMPTY},
        {0, E_INVALIDARG, VT_EMPTY},
    };
    // Only fFeatures changes between cases. FADF_HAVEVARTYPE beats every other flag and yields the
    // hidden VT_R8; without it, RECORD comes before DISPATCH, which comes before UNKNOWN. BSTR or
    // VARIANT flags alone give E_INVALIDARG, and vt is left as VT_EMPTY.
    for (const auto& c : cases) {
        SAFEARRAY* psa = nullptr;
        ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_R8, 1, &psa), S_OK);
        psa->fFeatures = c.features;
        VARTYPE vt = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(psa, &vt), c.hr) << c.features;
        EXPECT_EQ(vt, c.vt) << c.features;
        // Only a descriptor was allocated, so SafeArrayDestroyDescriptor is enough here.
        EXPECT_EQ(SafeArrayDestroyDescriptor(psa), S_OK);
    }
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
}

TEST(SafeArray, LocksAreCountedExactly)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, 2);
    EXPECT_EQ(SafeArrayLock(psa), S_OK);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(psa, &data), S_OK); // counts as a lock
    EXPECT_EQ(data, psa->pvData);
    // SafeArrayLock and SafeArrayAccessData each add one to the same counter.
    EXPECT_EQ(psa->cLocks, 2u);

    SAFEARRAYBOUND bigger{4, 0};
    // Any held lock makes SafeArrayDestroy, SafeArrayDestroyData and SafeArrayRedim refuse.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroyData(psa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u) << "a refused redim changes nothing";

    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED) << "one lock still held";
    EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
    // Unlocking past zero is refused with E_UNEXPECTED, through both SafeArrayUnlock and
    // SafeArrayUnaccessData, and the count stays at zero.
    EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
    EXPECT_EQ(psa->cLocks, 0u);
    EXPECT_EQ(SafeArrayRedim(psa, &bigger), S_OK);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayUnlock(nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayAccessData(nullptr, &data), E_INVALIDARG);
    // Destroying null succeeds, unlike the lock calls, which reject null.
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, RedimGrowsZeroedAndShrinkingFreesElements)
{
    SAFEARRAY* psa = bstr_vector({u"a", u"b", u"c"});
    SAFEARRAYBOUND bound{5, 0};
    // Growing from 3 to 5 keeps the existing texts in place and adds null slots.
    ASSERT_EQ(SafeArrayRedim(psa, &bound), S_OK);
    EXPECT_EQ(psa->rgsabound[0].cElements, 5u);
    EXPECT_EQ(text_at(psa, 2), u"c");
    EXPECT_EQ(static_cast<BSTR*>(psa->pvData)[3], nullptr);
    EXPECT_EQ(static_cast<BSTR*>(psa->pvData)[4], nullptr);
    bound = {1, 0}; // the sanitizer build sees a leak if "b" and "c" survive
    // Shrinking to one element must free "b" and "c", not only forget them.
    ASSERT_EQ(SafeArrayRedim(psa, &bound), S_OK);
    EXPECT_EQ(text_at(psa, 0), u"a");
    bound = {0, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &bound), S_OK);
    // SafeArrayRedim can also move the lower bound: 2 elements from 7 span 7..8.
    bound = {2, 7};
    ASSERT_EQ(SafeArrayRedim(psa, &bound), S_OK);
    LONG lb = 0, ub = 0;
    SafeArrayGetLBound(psa, 1, &lb);
    SafeArrayGetUBound(psa, 1, &ub);
    EXPECT_EQ(lb, 7);
    EXPECT_EQ(ub, 8);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    // SafeArrayPutElement AddRefs each object, so each holds 2 references. Shrinking to one
    // element releases two back to 1, and destroying the array releases one.
    counted_unknown one, two;
    SAFEARRAY* units = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    LONG i0 = 0, i1 = 1;
    SafeArrayPutElement(units, &i0, &one);
    SafeArrayPutElement(units, &i1, &two);
    bound = {1, 0};
    ASSERT_EQ(SafeArrayRedim(units, &bound), S_OK);
    EXPECT_EQ(two.refs, 1u) << "the dropped element is released";
    EXPECT_EQ(one.refs, 2u);
    SafeArrayDestroy(units);
    EXPECT_EQ(one.refs, 1u);
}

TEST(SafeArray, RedimChangesTheLastDimensionKeepingElementPositions)
{
    // Index[0] runs over 0..1 and index[1] over 0..2. Resizing changes the dimension listed last,
    // here from 3 to 4.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    for (LONG i = 0; i < 2; ++i)
        for (LONG j = 0; j < 3; ++j) {
            LONG index[2] = {i, j};
            LONG value = 10 * i + j;
            ASSERT_EQ(SafeArrayPutElement(psa, index, &value), S_OK);
        }
    SAFEARRAYBOUND last{4, 0};
    // The first index varies fastest, so the last dimension is the slowest. Growing it only
    // appends storage: (1,2) stays at offset 1 + 2*2 = 5, and the new j = 3 column reads as zero.
    ASSERT_EQ(SafeArrayRedim(psa, &last), S_OK);
    for (LONG i = 0; i < 2; ++i)
        for (LONG j = 0; j < 4; ++j) {
            LONG index[2] = {i, j};
            LONG value = -1;
            ASSERT_EQ(SafeArrayGetElement(psa, index, &value), S_OK);
            EXPECT_EQ(value, j < 3 ? 10 * i + j : 0) << i << "," << j;
        }
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, FailedRedimLeavesTheArrayAsItWas)
{
    SAFEARRAY* psa = bstr_vector({u"keep", u"me"});
    SAFEARRAYBOUND bound{64, 0};
    {
        // An injected allocation failure while growing to 64 must leave the count and both texts
        // unchanged.
        failing_allocations fail(0);
        EXPECT_EQ(SafeArrayRedim(psa, &bound), E_OUTOFMEMORY);
    }
    EXPECT_EQ(psa->rgsabound[0].cElements, 2u);
    EXPECT_EQ(text_at(psa, 0), u"keep");
    EXPECT_EQ(text_at(psa, 1), u"me");
    // A fixed-size array refuses to resize with E_INVALIDARG, and so does a null bound.
    psa->fFeatures |= FADF_FIXEDSIZE;
    EXPECT_EQ(SafeArrayRedim(psa, &bound), E_INVALIDARG);
    EXPECT_EQ(SafeArrayRedim(psa, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, BoundsAreReportedPerDeclaredDimension)
{
    // Given as {count, lower}: dimension 1 spans 1..2 and dimension 2 spans -10..-8. Dimension 3
    // is empty from 5, so its upper bound is lower minus one, i.e. 4.
    SAFEARRAYBOUND bounds[3] = {{2, 1}, {3, -10}, {0, 5}};
    SAFEARRAY* psa = SafeArrayCreate(VT_R8, 3, bounds);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(psa->rgsabound[0].lLbound, 5) << "stored last dimension first";
    struct bound_case {
        UINT dim;
        LONG lower, upper;
    };
    for (const auto& c : {bound_case{1, 1, 2}, bound_case{2, -10, -8}, bound_case{3, 5, 4}}) {
        LONG lower = 0, upper = 0;
        EXPECT_EQ(SafeArrayGetLBound(psa, c.dim, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(psa, c.dim, &upper), S_OK);
        EXPECT_EQ(lower, c.lower) << c.dim;
        EXPECT_EQ(upper, c.upper) << c.dim;
    }
    LONG value = 0;
    // Dimensions are numbered from 1, so 0 or anything above cDims gives DISP_E_BADINDEX.
    for (UINT bad : {0u, 4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(SafeArrayGetLBound(psa, bad, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetUBound(psa, bad, &value), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &value), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
    SafeArrayDestroy(psa);
}

TEST(SafeArray, FirstIndexVariesFastest)
{
    SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 10}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    for (LONG i = 1; i <= 2; ++i)
        for (LONG j = 10; j <= 12; ++j) {
            LONG index[2] = {i, j};
            void* p = nullptr;
            ASSERT_EQ(SafeArrayPtrOfIndex(psa, index, &p), S_OK);
            // Offset is (i-1) + (j-10)*2, with the first dimension's 2 elements as the stride. For
            // example, (2,12) gives 1 + 4 = 5, the last of six slots.
            EXPECT_EQ(static_cast<LONG*>(p) - static_cast<LONG*>(psa->pvData), (i - 1) + (j - 10) * 2);
        }
    void* p = nullptr;
    // Each pair steps just outside one side of one dimension. Pointer lookup, put and get must all
    // reject it.
    for (auto bad : {std::pair<LONG, LONG>{0, 10}, {3, 10}, {1, 9}, {1, 13}}) {
        LONG index[2] = {bad.first, bad.second};
        EXPECT_EQ(SafeArrayPtrOfIndex(psa, index, &p), DISP_E_BADINDEX);
        LONG value = 1;
        EXPECT_EQ(SafeArrayPutElement(psa, index, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetElement(psa, index, &value), DISP_E_BADINDEX);
    }
    EXPECT_EQ(psa->cLocks, 0u) << "element access gives its lock back on every path";
    SafeArrayDestroy(psa);
}

TEST(SafeArray, ElementsAreCopiedInAndOut)
{
    LONG at = 0;
    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
    // SafeArrayPutElement stores a copy that keeps the 3-byte length. The caller keeps its own
    // string and frees it afterwards.
    BSTR odd = SysAllocStringByteLen("abc", 3);
    ASSERT_EQ(SafeArrayPutElement(texts, &at, odd), S_OK); // the BSTR itself, not its address
    BSTR stored = static_cast<BSTR*>(texts->pvData)[0];
    EXPECT_NE(stored, odd);
    EXPECT_EQ(SysStringByteLen(stored), 3u);
    SysFreeString(odd);
    BSTR out = nullptr;
    // SafeArrayGetElement hands out yet another copy, which the caller owns and frees.
    ASSERT_EQ(SafeArrayGetElement(texts, &at, &out), S_OK);
    EXPECT_NE(out, stored);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
    SysFreeString(out);
    ASSERT_EQ(SafeArrayPutElement(texts, &at, nullptr), S_OK); // frees the old text
    EXPECT_EQ(static_cast<BSTR*>(texts->pvData)[0], nullptr);
    SafeArrayDestroy(texts);

    // VARIANT elements are deep-copied both in and out, so clearing the source and the result
    // leaves the stored BSTR intact.
    SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"deep");
    ASSERT_EQ(SafeArrayPutElement(values, &at, &v), S_OK);
    VariantClear(&v);
    VARIANT got;
    got.vt = VT_I4; // an out value: not cleared, just overwritten
    ASSERT_EQ(SafeArrayGetElement(values, &at, &got), S_OK);
    EXPECT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(got.bstrVal), u"deep");
    // The caller gets its own BSTR, distinct from the one held in the array.
    EXPECT_NE(got.bstrVal, static_cast<VARIANT*>(values->pvData)[0].bstrVal);
    VariantClear(&got);
    SafeArrayDestroy(values); // the element's BSTR goes with it

    counted_unknown a, b;
    // Reference counts trace ownership. Storing AddRefs (2), fetching AddRefs the result (3), and
    // Release drops it back to 2. Replacing the element releases a to 1, and storing b again
    // leaves b at 2.
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
    ASSERT_EQ(SafeArrayPutElement(objects, &at, static_cast<IDispatch*>(&a)), S_OK);
    EXPECT_EQ(a.refs, 2u);
    IDispatch* fetched = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &at, &fetched), S_OK);
    EXPECT_EQ(fetched, &a);
    EXPECT_EQ(a.refs, 3u);
    fetched->Release();
    ASSERT_EQ(SafeArrayPutElement(objects, &at, static_cast<IDispatch*>(&b)), S_OK);
    EXPECT_EQ(a.refs, 1u) << "the replaced element is released";
    EXPECT_EQ(b.refs, 2u);
    ASSERT_EQ(SafeArrayPutElement(objects, &at, static_cast<IDispatch*>(&b)), S_OK) << "putting the same object";
    EXPECT_EQ(b.refs, 2u);
    SafeArrayDestroy(objects);
    EXPECT_EQ(b.refs, 1u);

    SAFEARRAY* numbers = SafeArrayCreateVector(VT_R8, 0, 1);
    // A numeric array rejects a null source with E_INVALIDARG, unlike the BSTR case above, where
    // null was accepted.
    EXPECT_EQ(SafeArrayPutElement(numbers, &at, nullptr), E_INVALIDARG);
    SafeArrayDestroy(numbers);
}

TEST(SafeArray, DestroyFreesWhatTheElementsOwn)
{
    counted_unknown object;
    SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    // Elements are written straight into the data, so the array owns them. The AddRef gives the
    // array its own reference, and destroy must release it, clear the BSTR and destroy the nested
    // array.
    auto* v = static_cast<VARIANT*>(values->pvData);
    v[0].vt = VT_BSTR;
    v[0].bstrVal = SysAllocString(u"freed");
    v[1].vt = VT_UNKNOWN;
    v[1].punkVal = &object;
    object.AddRef();
    v[2].vt = VT_ARRAY | VT_BSTR;
    v[2].parray = bstr_vector({u"nested"});
    EXPECT_EQ(SafeArrayDestroy(values), S_OK); // leaks would show in the sanitizer build
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, CopyIsDeep)
{
    counted_unknown object;
    // A lower bound of 3 with 2 elements, checked again on the copy.
    SAFEARRAY* values = SafeArrayCreateVector(VT_VARIANT, 3, 2);
    auto* v = static_cast<VARIANT*>(values->pvData);
    v[0].vt = VT_ARRAY | VT_BSTR;
    v[0].parray = bstr_vector({u"x", u"y"});
    v[1].vt = VT_DISPATCH;
    v[1].pdispVal = &object;
    object.AddRef();
    // The source is locked to show that copying works on a locked array while the copy starts
    // unlocked.
    ASSERT_EQ(SafeArrayLock(values), S_OK);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(values, &copy), S_OK);
    EXPECT_EQ(copy->fFeatures, values->fFeatures);
    EXPECT_EQ(copy->cLocks, 0u) << "a copy starts unlocked";
    EXPECT_EQ(copy->rgsabound[0].lLbound, 3);
    VARTYPE vt;
    EXPECT_EQ(SafeArrayGetVartype(copy, &vt), S_OK);
    EXPECT_EQ(vt, VT_VARIANT);
    auto* c = static_cast<VARIANT*>(copy->pvData);
    ASSERT_EQ(c[0].vt, VT_ARRAY | VT_BSTR);
    EXPECT_NE(c[0].parray, v[0].parray);
    EXPECT_NE(static_cast<BSTR*>(c[0].parray->pvData)[1], static_cast<BSTR*>(v[0].parray->pvData)[1]);
    EXPECT_EQ(text_at(c[0].parray, 1), u"y");
    // The count of 3 is the test's own reference, the source's and the copy's.
    EXPECT_EQ(object.refs, 3u);

    SafeArrayUnlock(values);
    SafeArrayDestroy(values);
    // After the source is gone, the copy's nested text is still readable, which shows that the
    // nested array was duplicated.
    EXPECT_EQ(text_at(c[0].parray, 0), u"x");
    SafeArrayDestroy(copy);
    EXPECT_EQ(object.refs, 1u);

    // The output is preset to non-null to prove that copying null writes null into it.
    SAFEARRAY* none = values;
    EXPECT_EQ(SafeArrayCopy(nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SafeArrayCopy(nullptr, nullptr), E_INVALIDARG);
}

TEST(SafeArray, EveryAllocationFailureIsCleanAndReported)
{
    SAFEARRAY* source = bstr_vector({u"one", u"two", u"three"});
    // allocations_of counts every allocation the lambda makes, so each of them can then be failed
    // in turn.
    int needed = allocations_of([&] {
        SAFEARRAY* copy = nullptr;
        SafeArrayCopy(source, &copy);
        SafeArrayDestroy(copy);
    });
    ASSERT_EQ(needed, 5) << "descriptor, data and three texts";
    // Whichever allocation fails, the copy must return E_OUTOFMEMORY and set the output to null,
    // even though it was preset to the source.
    for (int n = 0; n < needed; ++n) {
        failing_allocations fail(n);
        SAFEARRAY* copy = source;
        EXPECT_EQ(SafeArrayCopy(source, &copy), E_OUTOFMEMORY) << n;
        EXPECT_EQ(copy, nullptr); // what was copied so far is freed (sanitizer build)
    }
    SafeArrayDestroy(source);

    // Creating a vector takes the descriptor and the data block; failing either one yields null.
    for (int n = 0; n < 2; ++n) {
        failing_allocations fail(n);
        EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 4), nullptr) << n;
    }
}

TEST(SafeArray, DescriptorAndDataCanBeManagedSeparately)
{
    SAFEARRAY* psa = nullptr;
    // The typed descriptor has no data yet. Bounds are filled in by hand before SafeArrayAllocData
    // sizes the data block from them.
    ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_BSTR, 1, &psa), S_OK);
    EXPECT_EQ(psa->pvData, nullptr);
    psa->rgsabound[0] = {2, 0};
    ASSERT_EQ(SafeArrayAllocData(psa), S_OK);
    static_cast<BSTR*>(psa->pvData)[1] = SysAllocString(u"owned");
    // SafeArrayDestroyData frees the element BSTR and nulls pvData but keeps the descriptor.
    EXPECT_EQ(SafeArrayDestroyData(psa), S_OK);
    EXPECT_EQ(psa->pvData, nullptr);
    EXPECT_EQ(SafeArrayDestroyDescriptor(psa), S_OK);

    SAFEARRAY* plain = nullptr;
    // A descriptor without a type has no feature flags, and destroying it works with no data
    // block.
    ASSERT_EQ(SafeArrayAllocDescriptor(2, &plain), S_OK);
    EXPECT_EQ(plain->cDims, 2);
    EXPECT_EQ(plain->fFeatures, 0);
    EXPECT_EQ(SafeArrayDestroy(plain), S_OK);
    // Zero dimensions and an unsupported type both fail, and after these calls the output is null.
    EXPECT_EQ(SafeArrayAllocDescriptor(0, &plain), E_INVALIDARG);
    EXPECT_EQ(SafeArrayAllocDescriptorEx(VT_LPSTR, 1, &plain), E_INVALIDARG);
    EXPECT_EQ(plain, nullptr);
}

} // namespace

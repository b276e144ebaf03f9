/*
 * Exercises the VARIANT lifetime functions: initialising, clearing, deep copying, and copying
 * through one level of reference. Each test builds variants by hand, setting vt and the matching
 * union member, and then checks both the returned HRESULT and what happened to the values
 * involved. Those values are reference counts on a counted_unknown, BSTR and SAFEARRAY identity,
 * and memory that by-reference variants point at. The layout asserts come first, so that writing
 * fields directly matches the binary layout callers expect on either pointer size.
 */
#include "winc/variant.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using winc_test::counted_unknown;
using winc_test::failing_allocations;

constexpr bool lp64 = sizeof(void*) == 8;
// The header must lay out vt and its three reserved words in the first 8 bytes, with the value
// slot at offset 8, or variants passed across the ABI would be misread.
static_assert(offsetof(VARIANT, vt) == 0 && offsetof(VARIANT, wReserved3) == 6);
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8 && offsetof(VARIANT, parray) == 8);
// pRecInfo follows the pointer-sized value slot, so it lands at 16 on 64-bit and 12 on 32-bit,
// giving sizes of 24 and 16.
static_assert(offsetof(VARIANT, pRecInfo) == (lp64 ? 16 : 12));
// A DECIMAL starts at offset 0 and overlays vt and the reserved words, so the tests write vt after
// filling a decimal's fields.
static_assert(offsetof(VARIANT, decVal) == 0 && sizeof(VARIANT) == (lp64 ? 24 : 16));
static_assert(offsetof(DECIMAL, scale) == 2 && offsetof(DECIMAL, sign) == 3 && offsetof(DECIMAL, Hi32) == 4 &&
              offsetof(DECIMAL, Lo64) == 8);
static_assert(sizeof(CY) == 8 && offsetof(CY, Hi) == 4);

// The returned variant owns its BSTR; callers release it with VariantClear.
VARIANT bstr_variant(const char16_t* text)
{
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Builds a zero-based I4 vector and fills it by raw copy, which relies on pvData holding exactly
// size LONGs.
SAFEARRAY* i4_vector(std::initializer_list<LONG> values)
{
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 0, ULONG(values.size()));
    std::memcpy(psa->pvData, values.begin(), values.size() * sizeof(LONG));
    return psa;
}

TEST(VariantLifetime, InitAndClearLeaveEmpty)
{
    VARIANT v;
    // Filling with a non-zero pattern first proves that VariantInit writes every checked field
    // rather than just vt.
    std::memset(&v, 0xAB, sizeof v);
    VariantInit(&v);
    EXPECT_EQ(V_VT(&v), VT_EMPTY);
    EXPECT_EQ(v.wReserved1 | v.wReserved2 | v.wReserved3, 0);
    EXPECT_EQ(v.byref, nullptr);
    EXPECT_EQ(v.pRecInfo, nullptr);

    counted_unknown object;
    double target = 2.5;
    BSTR referenced = SysAllocString(u"not mine");
    struct clear_case {
        const char* what;
        VARIANT v;
    };
    // One case per clearing rule: owned values are released, a null BSTR is accepted, by-reference
    // and plain scalar values are left alone, and every case ends VT_EMPTY.
    clear_case cases[] = {{"bstr", bstr_variant(u"owned")}, {"null bstr", {}}, {"unknown", {}},
                          {"array", {}},                    {"byref r8", {}},  {"byref bstr", {}},
                          {"i4", {}},                       {"null", {}}};
    cases[1].v.vt = VT_BSTR;
    cases[2].v.vt = VT_UNKNOWN;
    cases[2].v.punkVal = &object;
    // This extra reference is the one VariantClear must release, so refs returns to 1 at the end.
    object.AddRef();
    cases[3].v.vt = VT_ARRAY | VT_I4;
    cases[3].v.parray = i4_vector({1, 2});
    // The by-reference cases point at caller-owned storage; clearing must neither free nor change
    // it, which the checks after the loop confirm.
    cases[4].v.vt = VT_BYREF | VT_R8;
    cases[4].v.pdblVal = &target;
    cases[5].v.vt = VT_BYREF | VT_BSTR;
    cases[5].v.pbstrVal = &referenced;
    cases[6].v.vt = VT_I4;
    cases[7].v.vt = VT_NULL;
    for (auto& c : cases) {
        EXPECT_EQ(VariantClear(&c.v), S_OK) << c.what;
        EXPECT_EQ(c.v.vt, VT_EMPTY) << c.what;
    }
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(target, 2.5);
    EXPECT_EQ(std::u16string(referenced), u"not mine");
    SysFreeString(referenced);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantLifetime, ClearRefusesLockedArraysAndUnknownTypes)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_I4;
    v.parray = i4_vector({7});
    // While the array is locked, the clear must fail without touching the variant; after
    // unlocking, the same variant clears normally, so nothing leaks.
    SafeArrayLock(v.parray);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4) << "the variant stays as it was";
    SafeArrayUnlock(v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK);

    for (VARTYPE bad : {VARTYPE(15), VARTYPE(VT_VARIANT), VARTYPE(VT_LPSTR), VARTYPE(VT_VECTOR | VT_I4),
                        VARTYPE(VT_BYREF | VT_EMPTY), VARTYPE(VT_RECORD), VARTYPE(0x8003), VARTYPE(0xFFF)}) {
        VARIANT odd;
        odd.vt = bad;
        // Setting a recognisable payload lets the test prove that a refused type leaves both vt
        // and the value slot unchanged.
        odd.llVal = 42;
        EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE) << bad;
        EXPECT_EQ(odd.vt, bad);
        EXPECT_EQ(odd.llVal, 42);
    }
}

TEST(VariantLifetime, CopyIsDeepAndClearsTheTarget)
{
    counted_unknown object;
    double referenced = 1.0;
    VARIANT sources[6];
    sources[0].vt = VT_BSTR;
    sources[0].bstrVal = SysAllocStringByteLen("odd", 3);
    sources[1].vt = VT_BSTR;
    sources[1].bstrVal = nullptr;
    sources[2].vt = VT_DISPATCH;
    sources[2].pdispVal = &object;
    // This AddRef is owned by sources[2]. A copy adds one more, so the count reads 3 inside the
    // loop and returns to 1 once both are cleared.
    object.AddRef();
    sources[3].vt = VT_ARRAY | VT_I4;
    sources[3].parray = i4_vector({4, 5, 6});
    sources[4].vt = VT_BYREF | VT_R8;
    sources[4].pdblVal = &referenced;
    sources[5].decVal.Hi32 = 1;
    sources[5].decVal.Lo64 = 2;
    sources[5].decVal.scale = 3;
    sources[5].decVal.sign = DECIMAL_NEG;
    // vt is written last because the decimal shares offset 0 with it.
    sources[5].vt = VT_DECIMAL;

    for (VARIANT& src : sources) {
        // Each target starts holding an owned BSTR, so every copy must first release it before
        // taking the new value.
        VARIANT dst = bstr_variant(u"old value, freed by the copy");
        ASSERT_EQ(VariantCopy(&dst, &src), S_OK) << src.vt;
        EXPECT_EQ(dst.vt, src.vt);
        switch (src.vt) {
        case VT_BSTR:
            if (src.bstrVal) {
                EXPECT_NE(dst.bstrVal, src.bstrVal);
                EXPECT_EQ(SysStringByteLen(dst.bstrVal), 3u);
                EXPECT_EQ(std::memcmp(dst.bstrVal, "odd", 3), 0);
            } else {
                EXPECT_EQ(dst.bstrVal, nullptr);
            }
            break;
        case VT_DISPATCH:
            EXPECT_EQ(dst.pdispVal, &object);
            EXPECT_EQ(object.refs, 3u);
            break;
        case VT_ARRAY | VT_I4:
            EXPECT_NE(dst.parray, src.parray);
            EXPECT_EQ(static_cast<LONG*>(dst.parray->pvData)[2], 6);
            break;
        case VT_BYREF | VT_R8:
            EXPECT_EQ(dst.pdblVal, &referenced);
            break;
        case VT_DECIMAL:
            EXPECT_EQ(dst.decVal.Hi32, 1u);
            EXPECT_EQ(dst.decVal.Lo64, 2u);
            EXPECT_EQ(dst.decVal.scale, 3);
            EXPECT_EQ(dst.decVal.sign, DECIMAL_NEG);
            break;
        }
        EXPECT_EQ(VariantClear(&dst), S_OK);
        // Copying a variant onto itself must succeed and leave it intact, so the clear that
        // follows still releases exactly one owned value.
        EXPECT_EQ(VariantCopy(&src, &src), S_OK) << "copy onto itself changes nothing";
        EXPECT_EQ(VariantClear(&src), S_OK);
    }
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(referenced, 1.0);
}

TEST(VariantLifetime, FailedCopyKeepsTheTarget)
{
    VARIANT src = bstr_variant(u"source");
    VARIANT dst;
    dst.vt = VT_I4;
    dst.lVal = 17;
    {
        // While fail is in scope, the copy returns E_OUTOFMEMORY, and dst must keep its old I4
        // value.
        failing_allocations fail(0);
        EXPECT_EQ(VariantCopy(&dst, &src), E_OUTOFMEMORY);
    }
    EXPECT_EQ(dst.vt, VT_I4);
    EXPECT_EQ(dst.lVal, 17);

    VARIANT bad;
    bad.vt = VT_VECTOR | VT_I4;
    // An unsupported source type is rejected before the target is touched.
    EXPECT_EQ(VariantCopy(&dst, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(dst.lVal, 17);

    // A target holding a locked array cannot be cleared; the copy made for it
    // is dropped (the sanitizer build sees a leak otherwise).
    VARIANT locked;
    locked.vt = VT_ARRAY | VT_I4;
    locked.parray = i4_vector({1});
    SafeArrayLock(locked.parray);
    EXPECT_EQ(VariantCopy(&locked, &src), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(locked.vt, VT_ARRAY | VT_I4);
    SafeArrayUnlock(locked.parray);
    VariantClear(&locked);
    VariantClear(&src);
}

TEST(VariantLifetime, CopyIndDereferences)
{
    LONG number = -7;
    CHAR small = -5;
    VARIANT_BOOL flag = VARIANT_TRUE;
    BSTR text = SysAllocString(u"by reference");
    SAFEARRAY* array = i4_vector({9});
    VARIANT inner = bstr_variant(u"inner");
    DECIMAL dec{};
    dec.Lo64 = 12345;
    dec.scale = 2;
    counted_unknown object;
    IUnknown* unknown = &object;

    // Seven by-reference kinds: scalars, a BSTR and an array that must be duplicated, a nested
    // variant, and an interface pointer that must be AddRef'd.
    VARIANT refs[7];
    refs[0].vt = VT_BYREF | VT_I4;
    refs[0].plVal = &number;
    refs[1].vt = VT_BYREF | VT_I1;
    refs[1].pcVal = &small;
    refs[2].vt = VT_BYREF | VT_BOOL;
    refs[2].pboolVal = &flag;
    refs[3].vt = VT_BYREF | VT_BSTR;
    refs[3].pbstrVal = &text;
    refs[4].vt = VT_BYREF | VT_ARRAY | VT_I4;
    refs[4].pparray = &array;
    refs[5].vt = VT_BYREF | VT_VARIANT;
    refs[5].pvarVal = &inner;
    refs[6].vt = VT_BYREF | VT_UNKNOWN;
    refs[6].ppunkVal = &unknown;

    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantCopyInd(&out, &refs[0]), S_OK);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, -7);
    ASSERT_EQ(VariantCopyInd(&out, &refs[1]), S_OK);
    EXPECT_EQ(out.vt, VT_I1);
    EXPECT_EQ(out.cVal, -5);
    ASSERT_EQ(VariantCopyInd(&out, &refs[2]), S_OK);
    EXPECT_EQ(out.vt, VT_BOOL);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);
    ASSERT_EQ(VariantCopyInd(&out, &refs[3]), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_NE(out.bstrVal, text);
    EXPECT_EQ(std::u16string(out.bstrVal), u"by reference");
    ASSERT_EQ(VariantCopyInd(&out, &refs[4]), S_OK);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_I4);
    EXPECT_NE(out.parray, array);
    // A VARIANT reference is replaced by the inner variant's own type and a copy of its value.
    ASSERT_EQ(VariantCopyInd(&out, &refs[5]), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(out.bstrVal), u"inner");
    ASSERT_EQ(VariantCopyInd(&out, &refs[6]), S_OK);
    EXPECT_EQ(out.vt, VT_UNKNOWN);
    // out holds one reference on top of the object's own, and the clear below gives it back.
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&out);
    EXPECT_EQ(object.refs, 1u);

    VARIANT decref;
    decref.vt = VT_BYREF | VT_DECIMAL;
    decref.pdecVal = &dec;
    // Source and target are the same variant here: the reference is replaced in place by the
    // DECIMAL it points at.
    ASSERT_EQ(VariantCopyInd(&decref, &decref), S_OK) << "in place";
    EXPECT_EQ(decref.vt, VT_DECIMAL);
    EXPECT_EQ(decref.decVal.Lo64, 12345u);
    EXPECT_EQ(decref.decVal.scale, 2);

    VARIANT twice;
    twice.vt = VT_BYREF | VT_VARIANT;
    twice.pvarVal = &refs[0];
    // The referenced variant is itself by-reference, and only one level is followed.
    EXPECT_EQ(VariantCopyInd(&out, &twice), E_INVALIDARG) << "one level of indirection only";
    VARIANT dangling;
    dangling.vt = VT_BYREF | VT_I4;
    dangling.plVal = nullptr;
    EXPECT_EQ(VariantCopyInd(&out, &dangling), E_INVALIDARG);
    // Both failures leave out exactly as the earlier clear left it.
    EXPECT_EQ(out.vt, VT_EMPTY);

    VARIANT plain = bstr_variant(u"plain");
    // A source that is not by-reference is copied like VariantCopy would copy it.
    ASSERT_EQ(VariantCopyInd(&out, &plain), S_OK);
    EXPECT_EQ(std::u16string(out.bstrVal), u"plain");
    VariantClear(&out);
    VariantClear(&plain);
    // By-reference variants never owned these, so the test releases them itself.
    VariantClear(&inner);
    SafeArrayDestroy(array);
    SysFreeString(text);
}

} // namespace

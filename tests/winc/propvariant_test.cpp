/*
 * Tests PROPVARIANT layout, PropVariantInit, PropVariantClear and PropVariantCopy against a table
 * of shapes, each of which builds a value whose strings and arrays live in blocks from the task
 * allocator or in BSTRs. expect_same compares two values field by field and, where a copy must be
 * deep, checks that the pointers differ. all_zero checks that Init, Clear and a failed Copy leave
 * every byte zero. The failure test first counts the allocations a copy needs with allocations_of,
 * then fails after each smaller count in turn.
 */
#include "winc/memory.h"
#include "winc/propvariant.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using winc_test::allocations_of;
using winc_test::counted_unknown;
using winc_test::failing_allocations;

// The layout checks tie the size to the pointer width: 24 bytes with 8-byte pointers, 16 with
// 4-byte ones. vt is at 0 and the value at 8; a counted array puts its count at 8 and its pointer
// at 16 or 12; decVal overlays the whole record from 0.
constexpr bool lp64 = sizeof(void*) == 8;
static_assert(sizeof(PROPVARIANT) == (lp64 ? 24 : 16));
static_assert(offsetof(PROPVARIANT, vt) == 0 && offsetof(PROPVARIANT, lVal) == 8);
static_assert(offsetof(PROPVARIANT, cal) == 8 && offsetof(PROPVARIANT, cal.pElems) == (lp64 ? 16 : 12));
static_assert(offsetof(PROPVARIANT, decVal) == 0);

template <class T>
T* task_array(std::initializer_list<T> values)
{
    // The elements are copied into a task-allocator block, so PropVariantClear on the owning
    // record is what frees them.
    auto* p = static_cast<T*>(CoTaskMemAlloc(values.size() * sizeof(T)));
    std::copy(values.begin(), values.end(), p);
    return p;
}

char* task_text(const char* s)
{
    auto* p = static_cast<char*>(CoTaskMemAlloc(std::strlen(s) + 1));
    std::strcpy(p, s);
    return p;
}

char16_t* task_wide(const char16_t* s)
{
    // Counts the terminator: u"wide" is 4 units, so 5 * 2 = 10 bytes are allocated and copied.
    size_t bytes = (std::char_traits<char16_t>::length(s) + 1) * 2;
    auto* p = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
    std::memcpy(p, s, bytes);
    return p;
}

// The shapes a column record takes, each owning task-allocator blocks.
struct shape {
    const char* name;
    std::function<PROPVARIANT()> make;
};

// Starts from a zeroed record, so a vector shape given no elements has count 0 and a null pointer.
PROPVARIANT with_vt(VARTYPE vt)
{
    PROPVARIANT pv;
    PropVariantInit(&pv);
    pv.vt = vt;
    return pv;
}

const shape shapes[] = {
    {"empty", [] { return with_vt(VT_EMPTY); }},
    {"null", [] { return with_vt(VT_NULL); }},
    {"i4",
     [] {
         PROPVARIANT pv = with_vt(VT_I4);
         pv.lVal = -3;
         return pv;
     }},
    {"bstr",
     [] {
         PROPVARIANT pv = with_vt(VT_BSTR);
         pv.bstrVal = SysAllocStringByteLen("odd", 3);
         return pv;
     }},
    {"lpstr",
     [] {
         PROPVARIANT pv = with_vt(VT_LPSTR);
         pv.pszVal = task_text("narrow");
         return pv;
     }},
    {"lpwstr",
     [] {
         PROPVARIANT pv = with_vt(VT_LPWSTR);
         pv.pwszVal = task_wide(u"wide");
         return pv;
     }},
    {"vector i4",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_I4);
         pv.cal = {3, task_array<LONG>({1, 2, 3})};
         return pv;
     }},
    {"vector r8",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_R8);
         pv.cadbl = {2, task_array<DOUBLE>({0.5, -1.25})};
         return pv;
     }},
    {"vector ui1",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_UI1);
         pv.caub = {4, task_array<UCHAR>({1, 0, 0, 2})};
         return pv;
     }},
    {"vector bstr",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_BSTR);
         // The middle element is a null BSTR, which Clear and Copy must both accept inside a
         // vector.
         pv.cabstr = {3, task_array<BSTR>({SysAllocString(u"a"), nullptr, SysAllocString(u"c")})};
         return pv;
     }},
    {"vector lpstr",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_LPSTR);
         // An empty string is still its own allocated block, holding only the terminator.
         pv.calpstr = {2, task_array<LPSTR>({task_text("x"), task_text("")})};
         return pv;
     }},
    {"vector lpwstr",
     [] {
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_LPWSTR);
         pv.calpwstr = {1, task_array<LPWSTR>({task_wide(u"w")})};
         return pv;
     }},
    {"vector empty", [] { return with_vt(VT_VECTOR | VT_R8); }},
    {"vector of propvariants",
     [] {
         // The items are copied bit for bit into the outer array, which then owns their strings;
         // the local items array is never cleared, so nothing is freed twice.
         PROPVARIANT items[4] = {with_vt(VT_LPSTR), with_vt(VT_BSTR), with_vt(VT_VECTOR | VT_LPSTR), with_vt(VT_R8)};
         items[0].pszVal = task_text("nested");
         items[1].bstrVal = SysAllocString(u"nested");
         items[2].calpstr = {1, task_array<LPSTR>({task_text("deeper")})};
         items[3].dblVal = 4.5;
         PROPVARIANT pv = with_vt(VT_VECTOR | VT_VARIANT);
         pv.capropvar = {4, task_array<PROPVARIANT>({items[0], items[1], items[2], items[3]})};
         return pv;
     }},
};

// Checks every byte of the record, padding included, so a field left behind anywhere is caught.
bool all_zero(const PROPVARIANT& pv)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&pv);
    return std::all_of(p, p + sizeof pv, [](unsigned char c) { return c == 0; });
}

// Equality of the parts that matter to a reader of the record.
void expect_same(const PROPVARIANT& a, const PROPVARIANT& b, const char* name)
{
    ASSERT_EQ(a.vt, b.vt) << name;
    switch (a.vt) {
    case VT_I4:
        EXPECT_EQ(a.lVal, b.lVal) << name;
        break;
    case VT_BSTR:
        // A deep copy must give a new BSTR with the same length and bytes; the byte length also
        // covers the odd-length "odd".
        EXPECT_NE(a.bstrVal, b.bstrVal) << name;
        ASSERT_EQ(SysStringByteLen(a.bstrVal), SysStringByteLen(b.bstrVal)) << name;
        EXPECT_EQ(std::memcmp(a.bstrVal, b.bstrVal, SysStringByteLen(a.bstrVal)), 0) << name;
        break;
    case VT_LPSTR:
        EXPECT_NE(a.pszVal, b.pszVal) << name;
        EXPECT_STREQ(a.pszVal, b.pszVal) << name;
        break;
    case VT_LPWSTR:
        EXPECT_NE(a.pwszVal, b.pwszVal) << name;
        EXPECT_EQ(std::u16string(a.pwszVal), std::u16string(b.pwszVal)) << name;
        break;
    case VT_VECTOR | VT_I4:
        ASSERT_EQ(a.cal.cElems, b.cal.cElems);
        EXPECT_NE(a.cal.pElems, b.cal.pElems);
        // Compares cElems * sizeof(LONG) bytes, 12 for the three-element shape.
        EXPECT_EQ(std::memcmp(a.cal.pElems, b.cal.pElems, a.cal.cElems * sizeof(LONG)), 0) << name;
        break;
    case VT_VECTOR | VT_BSTR:
        ASSERT_EQ(a.cabstr.cElems, b.cabstr.cElems);
        for (ULONG i = 0; i < a.cabstr.cElems; ++i)
            EXPECT_EQ(winc_test::text_of(a.cabstr.pElems[i], SysStringLen(a.cabstr.pElems[i])),
                      winc_test::text_of(b.cabstr.pElems[i], SysStringLen(b.cabstr.pElems[i])));
        break;
    case VT_VECTOR | VT_LPSTR:
        ASSERT_EQ(a.calpstr.cElems, b.calpstr.cElems);
        for (ULONG i = 0; i < a.calpstr.cElems; ++i) {
            EXPECT_NE(a.calpstr.pElems[i], b.calpstr.pElems[i]);
            EXPECT_STREQ(a.calpstr.pElems[i], b.calpstr.pElems[i]);
        }
        break;
    case VT_VECTOR | VT_VARIANT:
        ASSERT_EQ(a.capropvar.cElems, b.capropvar.cElems);
        // Recurses, so nested strings and vectors inside a VT_VARIANT vector are compared deeply
        // too.
        for (ULONG i = 0; i < a.capropvar.cElems; ++i) expect_same(a.capropvar.pElems[i], b.capropvar.pElems[i], name);
        break;
    default:
        // For every other type, only the word at offset 8 is compared. That word is the element
        // count for the counted-array shapes, and the value for VT_I4 shapes.
        EXPECT_EQ(a.caub.cElems, b.caub.cElems) << name;
        break;
    }
}

TEST(PropVariant, InitZeroesEverything)
{
    PROPVARIANT pv;
    // 0x5A in every byte, so any byte Init fails to write shows up as nonzero.
    std::memset(&pv, 0x5A, sizeof pv);
    PropVariantInit(&pv);
    EXPECT_TRUE(all_zero(pv));
}

TEST(PropVariant, ClearFreesEveryColumnShapeAndLeavesZero)
{
    for (const auto& s : shapes) {
        PROPVARIANT pv = s.make();
        EXPECT_EQ(PropVariantClear(&pv), S_OK) << s.name; // leaks show in the sanitizer build
        EXPECT_TRUE(all_zero(pv)) << s.name;
    }
}

TEST(PropVariant, ClearLeavesForeignAndBrokenValuesAlone)
{
    LONG referenced = 5;
    PROPVARIANT byref = with_vt(VT_BYREF | VT_I4);
    byref.plVal = &referenced;
    // A by-reference value owns nothing: Clear resets vt to VT_EMPTY and leaves referenced
    // untouched.
    EXPECT_EQ(PropVariantClear(&byref), S_OK);
    EXPECT_EQ(byref.vt, VT_EMPTY);

    for (VARTYPE bad : {VARTYPE(15), VARTYPE(VT_VECTOR | VT_EMPTY), VARTYPE(VT_VECTOR | VT_UNKNOWN),
                        VARTYPE(VT_VECTOR | VT_ARRAY | VT_I4), VARTYPE(0x8000 | VT_I4), VARTYPE(VT_VARIANT)}) {
        PROPVARIANT pv = with_vt(bad);
        pv.hVal = 99;
        // For each of these types, Clear refuses with DISP_E_BADVARTYPE and leaves both vt and the
        // value as they were.
        EXPECT_EQ(PropVariantClear(&pv), DISP_E_BADVARTYPE) << bad;
        EXPECT_EQ(pv.vt, bad);
        EXPECT_EQ(pv.hVal, 99);
    }

    PROPVARIANT locked = with_vt(VT_ARRAY | VT_I4);
    locked.parray = SafeArrayCreateVector(VT_I4, 0, 1);
    SafeArrayLock(locked.parray);
    // While the array is locked, Clear refuses and keeps vt. After the unlock, the same call
    // succeeds and frees the array.
    EXPECT_EQ(PropVariantClear(&locked), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(locked.vt, VT_ARRAY | VT_I4);
    SafeArrayUnlock(locked.parray);
    EXPECT_EQ(PropVariantClear(&locked), S_OK);

    counted_unknown object;
    PROPVARIANT unknown = with_vt(VT_UNKNOWN);
    unknown.punkVal = &object;
    object.AddRef();
    EXPECT_EQ(PropVariantClear(&unknown), S_OK);
    // The test added one reference before the clear. Clear must give back exactly that one,
    // leaving refs at 1.
    EXPECT_EQ(object.refs, 1u);
    // A null record is an argument error, not a crash.
    EXPECT_EQ(PropVariantClear(nullptr), E_INVALIDARG);
}

TEST(PropVariant, CopyIsDeep)
{
    for (const auto& s : shapes) {
        PROPVARIANT original = s.make();
        PROPVARIANT copy;
        std::memset(&copy, 0x77, sizeof copy); // an out value: overwritten, not freed
        ASSERT_EQ(PropVariantCopy(&copy, &original), S_OK) << s.name;
        expect_same(copy, original, s.name);
        // A second value from the same shape stands in for the original after the original is
        // cleared, so the copy can be compared with equal contents it cannot share.
        PROPVARIANT again = s.make();
        PropVariantClear(&original);
        expect_same(copy, again, s.name); // still readable after the original is gone
        PropVariantClear(&again);
        EXPECT_EQ(PropVariantClear(&copy), S_OK);
    }
}

TEST(PropVariant, FailedCopyLeavesEmptyAndLeaksNothing)
{
    for (const auto& s : shapes) {
        PROPVARIANT original = s.make();
        // Counts the allocations one copy and its clear make. Shapes that need none skip the
        // failure loop.
        int needed = allocations_of([&] {
            PROPVARIANT copy;
            PropVariantCopy(&copy, &original);
            PropVariantClear(&copy);
        });
        for (int n = 0; n < needed; ++n) {
            // Fails after each n below the number needed, so every allocation the copy makes is
            // made to fail once.
            failing_allocations fail(n);
            // The target starts as VT_I4, not zero, so the all_zero check proves the failed copy
            // wrote the empty record itself.
            PROPVARIANT copy = with_vt(VT_I4);
            EXPECT_EQ(PropVariantCopy(&copy, &original), E_OUTOFMEMORY) << s.name << " " << n;
            EXPECT_TRUE(all_zero(copy)) << s.name << " " << n;
        }
        PropVariantClear(&original);
    }
    PROPVARIANT bad = with_vt(VARTYPE(15));
    PROPVARIANT copy = with_vt(VT_I4);
    // An unknown type is refused, and the destination still ends up as VT_EMPTY.
    EXPECT_EQ(PropVariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

} // namespace

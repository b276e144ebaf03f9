/*
 * Tests the ATL-style wrappers: CComPtr and CComQIPtr reference counting and queries, CComBSTR
 * ownership and out-of-memory behaviour, CComVariant type choice and conversion, CComSafeArray
 * locking and growth, and the UTF-8 converters. The probe object serves several interfaces through
 * one identity and exposes its reference count, so a test can check the count after every step and
 * then give back the creation reference. Allocation failures are injected through out_of_memory,
 * whose destructor turns injection off even when the test throws. The CoCreateInstance test
 * registers probe_factory for the process and revokes it before uninitialising COM.
 */
#include "winc/atl.h"
#include "winc/com.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

namespace {

// Has its own IID so QueryInterface can tell it apart from IUnknown and IDispatch; id() lets a
// test see which probe a pointer reaches.
struct IProbe : IUnknown {
    WINC_IID("6f1d2a44-9b0c-4c1e-8d2f-3a5b7c9e1f20");
    virtual int id() = 0;
};

// Declared only for its IID: probe never serves it, so queries for it take the E_NOINTERFACE path.
struct INotImplemented : IUnknown {
    WINC_IID("0c7e3b18-52d4-4f6a-a1b9-7d8e2f4c6a31");
};

// Serves IUnknown, IProbe and IDispatch (through one identity), and deletes
// itself on the last Release, so a leaked reference shows as a leak under ASan.
class probe final : public IProbe, public IDispatch {
public:
    explicit probe(int id) : m_id(id) {}
    static probe* make(int id) { return new probe(id); } // one reference, the caller's

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (!out) return E_POINTER;
        // IUnknown and IProbe both resolve to the IProbe base, so an IUnknown query through either
        // base yields the same pointer, which the identity checks below rely on.
        if (riid == IID_IUnknown || riid == winc::iid_of<IProbe>()) *out = static_cast<IProbe*>(this);
        else if (riid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            // The out pointer is cleared before failing, so a wrapper's target stays empty on
            // refusal.
            return E_NOINTERFACE;
        }
        // Every successful query adds a reference that the caller must release; refs() shows it.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        // Deleting at zero means refs() must not be read after the last Release, which is why each
        // test releases raw last.
        if (left == 0) delete this;
        return left;
    }
    int id() override { return m_id; }
    // The IDispatch methods exist only to make probe concrete; all four return E_NOTIMPL.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, LONG*) override { return E_NOTIMPL; }
    HRESULT Invoke(LONG, REFIID, LCID, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }

    ULONG refs() const { return m_refs; }

private:
    // Starts at 1 for the creator's reference, so make() needs no AddRef.
    ULONG m_refs = 1;
    int m_id;
};

// Turns allocation failure injection off again whatever the test does.
struct out_of_memory {
    // The count is how many allocations may still succeed; the default 0 makes the very next one
    // fail.
    explicit out_of_memory(int successes = 0) { winc_fail_allocations_after(successes); }
    ~out_of_memory() { winc_fail_allocations_after(-1); }
};

// Builds the text from the stored length, so embedded zeros survive, and a null BSTR reads as
// empty text.
std::u16string text_of(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u""; }

static_assert(!std::is_base_of_v<std::exception, CAtlException>,
              "code that catches std::exception must not swallow COM failures");

TEST(CComPtr, ReferencesAreCountedThroughCopiesMovesAndScopes)
{
    probe* raw = probe::make(1);
    {
        // Wrapping the raw pointer adds a reference: 1 from make plus 1 gives 2.
        CComPtr<IProbe> a(raw);
        EXPECT_EQ(raw->refs(), 2u);
        CComPtr<IProbe> b = a;
        EXPECT_EQ(raw->refs(), 3u);
        // The move hands b's reference to c, so the count stays at 3 and b is left empty.
        CComPtr<IProbe> c = std::move(b);
        EXPECT_EQ(raw->refs(), 3u);
        EXPECT_FALSE(b);
        c = a; // the same object: one reference dropped, one taken
        EXPECT_EQ(raw->refs(), 3u);
        // Release drops c's reference and empties c: 3 becomes 2.
        c.Release();
        EXPECT_EQ(raw->refs(), 2u);

        IProbe* copy = nullptr;
        // CopyTo adds a reference for the out pointer: 2 becomes 3.
        EXPECT_EQ(a.CopyTo(&copy), S_OK);
        EXPECT_EQ(raw->refs(), 3u);
        CComPtr<IProbe> adopted;
        adopted.Attach(copy); // takes the reference CopyTo gave
        EXPECT_EQ(raw->refs(), 3u);
        // Detach gives the reference back without releasing it, so the caller owns it and releases
        // it two lines on.
        IProbe* detached = adopted.Detach();
        EXPECT_EQ(raw->refs(), 3u);
        detached->Release();

        CComPtr<IProbe> same = a;
        EXPECT_EQ(raw->refs(), 3u);
        same = CComPtr<IProbe>(a); // moved in over a reference to the same object
        EXPECT_EQ(raw->refs(), 3u);
        // The temporary's reference is detached and adopted while same drops its old one, so the
        // count stays at 3.
        same.Attach(CComPtr<IProbe>(a).Detach());
        EXPECT_EQ(raw->refs(), 3u);
        same.Release();
        EXPECT_EQ(a->id(), 1);
    }
    // Only the reference from make is left once a has gone out of scope.
    EXPECT_EQ(raw->refs(), 1u);
    // Gives back the last reference, which deletes the probe.
    raw->Release();
}

TEST(CComPtr, AddressOfAFilledPointerIsAProgrammingError)
{
    CComPtr<IProbe> p;
    // Taking the address of an empty pointer is allowed; writing through the slot fills it the way
    // an out parameter would.
    IProbe** slot = &p;
    *slot = probe::make(2);
    // In a debug build the second address-of must assert; in a release build the statement simply
    // runs.
    EXPECT_DEBUG_DEATH((void)&p, "");
}

TEST(CComPtr, QueryInterfaceAndIdentity)
{
    CComPtr<IProbe> first;
    first.Attach(probe::make(1));
    CComPtr<IDispatch> as_dispatch;
    // The IID asked for comes from the target's type, here IDispatch.
    ASSERT_EQ(first.QueryInterface(&as_dispatch), S_OK);
    CComPtr<INotImplemented> missing;
    EXPECT_EQ(first.QueryInterface(&missing), E_NOINTERFACE);
    EXPECT_FALSE(missing);

    EXPECT_TRUE(first.IsEqualObject(as_dispatch)); // two interfaces, one object
    CComPtr<IProbe> second;
    second.Attach(probe::make(2));
    EXPECT_FALSE(first.IsEqualObject(second));
    // A filled pointer never equals null; an empty one does, as the next line shows.
    EXPECT_FALSE(first.IsEqualObject(nullptr));
    EXPECT_TRUE(CComPtr<IProbe>().IsEqualObject(nullptr));

    CComPtr<IProbe> empty;
    // Querying through an empty pointer reports E_POINTER instead of dereferencing null.
    EXPECT_EQ(empty.QueryInterface(&missing), E_POINTER);
}

TEST(CComQIPtr, AcquiresByQueryAndStaysEmptyWhenRefused)
{
    probe* raw = probe::make(7);
    {
        // Construction queries the IDispatch pointer for IProbe and keeps the result.
        CComQIPtr<IProbe> from_dispatch(static_cast<IDispatch*>(raw));
        ASSERT_TRUE(from_dispatch);
        EXPECT_EQ(from_dispatch->id(), 7);
        CComQIPtr<INotImplemented> refused(static_cast<IProbe*>(raw));
        EXPECT_FALSE(refused);
        CComQIPtr<IUnknown> identity(static_cast<IDispatch*>(raw));
        // The identity comes back as the IProbe base, not the IDispatch pointer that was passed
        // in.
        EXPECT_EQ(identity.p, static_cast<IUnknown*>(static_cast<IProbe*>(raw)));
        CComQIPtr<IDispatch> assigned;
        assigned = static_cast<IUnknown*>(static_cast<IProbe*>(raw));
        EXPECT_TRUE(assigned);
        // make, from_dispatch, identity and assigned hold one each: 4; the refused query added
        // none.
        EXPECT_EQ(raw->refs(), 4u);
    }
    EXPECT_EQ(raw->refs(), 1u);
    raw->Release();
}

// A class object registered for the process, so CoCreateInstance finds it.
class probe_factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (riid != IID_IUnknown && riid != IID_IClassFactory) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    // Fixed counts and no deletion: the factory lives on the test's stack, and QueryInterface
    // takes no reference either.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        *out = nullptr;
        // Aggregation is refused before any object is made.
        if (outer) return CLASS_E_NOAGGREGATION;
        probe* object = probe::make(42);
        // On success the caller ends up holding the only reference; on failure the following
        // Release deletes the object.
        HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(CComPtr, CoCreateInstanceAsksForTheInterfaceOfItsType)
{
    constexpr CLSID clsid = winc::make_guid("3d5c8a71-0e2b-4b9f-9c64-18f27a0d4e5b");
    // Differs from clsid only in its last digit, and is never registered.
    constexpr CLSID unknown_class = winc::make_guid("3d5c8a71-0e2b-4b9f-9c64-18f27a0d4e5c");
    // Class objects are looked up only from a thread that has entered an apartment.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    probe_factory factory;
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets one registration serve every creation in this test.
    ASSERT_EQ(CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    {
        CComPtr<IProbe> created;
        ASSERT_EQ(created.CoCreateInstance(clsid), S_OK);
        EXPECT_EQ(created->id(), 42);
        CComPtr<IProbe> refused;
        // Passing created as the outer object makes the factory refuse aggregation, and the target
        // stays empty.
        EXPECT_EQ(refused.CoCreateInstance(clsid, created), CLASS_E_NOAGGREGATION);
        EXPECT_FALSE(refused);
        CComPtr<IProbe> unregistered;
        EXPECT_EQ(unregistered.CoCreateInstance(unknown_class), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(unregistered);
    }
    // Revoked before CoUninitialize, while the apartment still exists.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    CoUninitialize();
}

TEST(CComBSTR, ConstructsFromWideNarrowAndCountedText)
{
    CComBSTR wide(u"grün");
    EXPECT_EQ(text_of(wide), u"grün");
    // Length counts UTF-16 units: "grün" is 4 units, which is 8 bytes.
    EXPECT_EQ(wide.Length(), 4u);
    EXPECT_EQ(wide.ByteLength(), 8u);

    CComBSTR narrow("grün \xe2\x82\xac"); // UTF-8
    EXPECT_EQ(text_of(narrow), u"grün €");
    // The count form takes the first n characters of the source.
    CComBSTR counted(3, u"abcdef");
    EXPECT_EQ(text_of(counted), u"abc");
    CComBSTR counted_narrow(2, "xyz");
    EXPECT_EQ(text_of(counted_narrow), u"xy");

    // A null source gives a null BSTR, whereas an empty text is still allocated, as two lines
    // below shows.
    CComBSTR none(static_cast<LPCOLESTR>(nullptr));
    EXPECT_EQ(none.m_str, nullptr);
    EXPECT_EQ(none.Length(), 0u);
    CComBSTR none_narrow(static_cast<LPCSTR>(nullptr));
    EXPECT_EQ(none_narrow.m_str, nullptr);
    CComBSTR empty(u"");
    EXPECT_NE(empty.m_str, nullptr);

    // A GUID is formatted with braces and upper-case hex digits.
    CComBSTR guid(winc::make_guid("1cf2b120-547d-101b-8e65-08002b2bd119"));
    EXPECT_EQ(text_of(guid), u"{1CF2B120-547D-101B-8E65-08002B2BD119}");
}

TEST(CComBSTR, OwnershipMovesThroughAttachDetachCopyAndAssignment)
{
    CComBSTR a(u"first");
    // Copy allocates a separate BSTR that the caller owns.
    BSTR copy = a.Copy();
    EXPECT_NE(copy, a.m_str);
    EXPECT_EQ(text_of(copy), u"first");
    CComBSTR b;
    b.Attach(copy); // b frees it
    BSTR detached = a.Detach();
    EXPECT_EQ(a.m_str, nullptr);
    SysFreeString(detached);

    BSTR odd = SysAllocStringByteLen("abc", 3); // odd byte counts survive copies
    CComBSTR c;
    c.Attach(odd);
    // Copying goes by byte length, so the odd count of 3 is kept.
    CComBSTR d(c);
    EXPECT_EQ(d.ByteLength(), 3u);
    BSTR out = nullptr;
    ASSERT_EQ(c.CopyTo(&out), S_OK);
    EXPECT_EQ(SysStringByteLen(out), 3u);
    SysFreeString(out);
    // A null destination is refused with E_POINTER.
    EXPECT_EQ(c.CopyTo(static_cast<BSTR*>(nullptr)), E_POINTER);

    b = c;
    EXPECT_EQ(b.ByteLength(), 3u);
    b = u"text";
    b = b.m_str + 2; // a text inside the object's own buffer
    EXPECT_EQ(text_of(b), u"xt");
    // The move leaves the source empty instead of copying.
    b = std::move(d);
    EXPECT_EQ(b.ByteLength(), 3u);
    EXPECT_EQ(d.m_str, nullptr);
    b.Empty();
    EXPECT_EQ(b.m_str, nullptr);
}

TEST(CComBSTR, AppendsAndComparesByContent)
{
    CComBSTR s(u"ab");
    EXPECT_EQ(s.Append(u"cd"), S_OK);
    EXPECT_EQ(s.Append(u'e'), S_OK);
    // Two UTF-8 bytes become the single character é.
    EXPECT_EQ(s.Append("\xc3\xa9"), S_OK);
    EXPECT_EQ(s.Append(s), S_OK); // itself
    EXPECT_EQ(text_of(s), u"abcdeéabcdeé");
    s += u"!";
    EXPECT_EQ(text_of(s), u"abcdeéabcdeé!");

    CComBSTR none;
    // Appending to a null BSTR allocates one.
    EXPECT_EQ(none.Append(u"x", 1), S_OK);
    EXPECT_EQ(text_of(none), u"x");

    EXPECT_TRUE(CComBSTR(u"abc") == CComBSTR(u"abc"));
    EXPECT_TRUE(CComBSTR(u"abc") != CComBSTR(u"abd"));
    EXPECT_TRUE(CComBSTR(u"abc") < CComBSTR(u"abd"));
    EXPECT_TRUE(CComBSTR() == CComBSTR(u"")); // a null BSTR is an empty text
    EXPECT_TRUE(CComBSTR(u"abc") == u"abc");
    // Against a raw pointer nullness counts: an allocated empty text does not equal null, while an
    // empty holder does.
    EXPECT_FALSE(CComBSTR(u"") == static_cast<LPCOLESTR>(nullptr));
    EXPECT_TRUE(CComBSTR() == nullptr);
    EXPECT_TRUE(!CComBSTR());
}

TEST(CComBSTR, OutOfMemoryThrowsOnlyWhenThereWasASource)
{
    {
        out_of_memory oom;
        try {
            CComBSTR s(u"text");
            ADD_FAILURE() << "no exception";
        } catch (const CAtlException& e) {
            EXPECT_EQ(HRESULT(e), E_OUTOFMEMORY);
        }
        EXPECT_THROW(CComBSTR("narrow"), CAtlException);
        // The length constructor must allocate a buffer of 5 characters, so it throws too.
        EXPECT_THROW(CComBSTR(5), CAtlException);
        // Null sources need no allocation, so they cannot fail.
        EXPECT_NO_THROW(CComBSTR(static_cast<LPCOLESTR>(nullptr)));
        EXPECT_NO_THROW(CComBSTR(static_cast<LPCSTR>(nullptr)));
    }
    // Made after injection has ended, so this allocation succeeds.
    CComBSTR kept(u"kept");
    {
        out_of_memory oom;
        // Assignment and += throw, while Append, Copy and CopyTo report the failure through their
        // return values.
        EXPECT_THROW(kept = u"other", CAtlException);
        EXPECT_EQ(kept.Append(u"more"), E_OUTOFMEMORY);
        EXPECT_THROW(kept += u"more", CAtlException);
        EXPECT_EQ(kept.Copy(), nullptr);
        BSTR out = nullptr;
        EXPECT_EQ(kept.CopyTo(&out), E_OUTOFMEMORY);
    }
    // None of the failed calls touched the old text.
    EXPECT_EQ(text_of(kept), u"kept");
}

TEST(CComVariant, ConstructorsPickTheDocumentedTypes)
{
    EXPECT_EQ(CComVariant(true).vt, VT_BOOL);
    EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
    EXPECT_EQ(CComVariant(false).boolVal, VARIANT_FALSE);
    EXPECT_EQ(CComVariant(5).vt, VT_I4);
    EXPECT_EQ(CComVariant(LONG(-5)).lVal, -5);
    // The second argument picks the type; 338 shows that a type that does not suit the value
    // throws.
    EXPECT_EQ(CComVariant(5, VT_INT).vt, VT_INT);
    EXPECT_EQ(CComVariant(2.5).vt, VT_R8);
    EXPECT_EQ(CComVariant(2.5, VT_DATE).vt, VT_DATE);
    EXPECT_EQ(CComVariant(2.5f).vt, VT_R4);
    EXPECT_EQ(CComVariant(short(-1)).vt, VT_I2);
    EXPECT_EQ(CComVariant(BYTE(200)).bVal, 200);
    EXPECT_THROW(CComVariant(5, VT_R8), CAtlException);

    CComVariant wide(u"wide");
    EXPECT_EQ(wide.vt, VT_BSTR);
    EXPECT_EQ(text_of(wide.bstrVal), u"wide");
    CComVariant narrow("n\xc3\xa4");
    EXPECT_EQ(text_of(narrow.bstrVal), u"nä");
    // A null text still gives VT_BSTR, with a null bstrVal.
    CComVariant null_text(static_cast<LPCOLESTR>(nullptr));
    EXPECT_EQ(null_text.vt, VT_BSTR);
    EXPECT_EQ(null_text.bstrVal, nullptr);

    probe* raw = probe::make(3);
    {
        CComVariant unknown(static_cast<IUnknown*>(static_cast<IProbe*>(raw)));
        EXPECT_EQ(unknown.vt, VT_UNKNOWN);
        CComVariant dispatch(static_cast<IDispatch*>(raw));
        EXPECT_EQ(dispatch.vt, VT_DISPATCH);
        CComVariant copy(unknown);
        // make, unknown, dispatch and copy hold one each: 4.
        EXPECT_EQ(raw->refs(), 4u);
    }
    EXPECT_EQ(raw->refs(), 1u);
    raw->Release();
}

TEST(CComVariant, CopiesAreDeepAndAttachDetachMoveBits)
{
    CComVariant text(u"value");
    CComVariant copy(text);
    // Copies get their own BSTR.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(text_of(copy.bstrVal), u"value");

    VARIANT raw;
    // Gives raw a valid empty type before Detach moves the value into it.
    VariantInit(&raw);
    ASSERT_EQ(copy.Detach(&raw), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(raw.vt, VT_BSTR);
    BSTR moved = raw.bstrVal;

    CComVariant owner(1);
    // Attach clears owner's integer and takes raw's bits, leaving raw empty.
    ASSERT_EQ(owner.Attach(&raw), S_OK);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(owner.bstrVal, moved);

    CComVariant other;
    // Copy is deep, like the copy constructor.
    ASSERT_EQ(other.Copy(&owner), S_OK);
    EXPECT_NE(other.bstrVal, owner.bstrVal);
    other = 3.5;
    EXPECT_EQ(other.vt, VT_R8);
    other = u"again";
    EXPECT_EQ(other.vt, VT_BSTR);
    EXPECT_EQ(other.Clear(), S_OK);
    EXPECT_EQ(other.vt, VT_EMPTY);
}

TEST(CComVariant, ChangeTypeConvertsInPlaceOrFromAnotherValue)
{
    CComVariant v(2.5);
    // Conversion rounds half to even: 2.5 gives 2.
    ASSERT_EQ(v.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 2);

    CComVariant source(u"12.75");
    // Converts from source into v; source keeps its type and text.
    ASSERT_EQ(v.ChangeType(VT_R8, &source), S_OK);
    EXPECT_EQ(v.dblVal, 12.75);
    EXPECT_EQ(source.vt, VT_BSTR);

    CComVariant big(1e10);
    // A failed conversion leaves the value as it was: 1e10 does not fit in 32 bits.
    EXPECT_EQ(big.ChangeType(VT_I4), DISP_E_OVERFLOW);
    EXPECT_EQ(big.vt, VT_R8);
    EXPECT_EQ(big.dblVal, 1e10);
}

TEST(CComVariant, TextOutOfMemoryLeavesAnErrorValueAndThrows)
{
    // The constructor's exception leaves the lambda, and oom's destructor turns injection off
    // during unwinding.
    EXPECT_THROW(([] {
                     out_of_memory oom;
                     CComVariant v(u"text");
                 }()),
                 CAtlException);
    CComVariant v(u"old");
    {
        out_of_memory oom;
        try {
            v = u"new";
            ADD_FAILURE() << "no exception";
        } catch (const CAtlException& e) {
            EXPECT_EQ(HRESULT(e), E_OUTOFMEMORY);
        }
        // A failed text assignment does not keep the old text; it leaves an error value holding
        // the failure code.
        EXPECT_EQ(v.vt, VT_ERROR);
        EXPECT_EQ(v.scode, E_OUTOFMEMORY);
        EXPECT_THROW(v = "narrow", CAtlException);
        EXPECT_EQ(v.vt, VT_ERROR);
    }
}

TEST(CComSafeArray, CreateLocksAndDestructionUnlocksAndFrees)
{
    // Three elements with lower bound 1, so the indexes run from 1 to 3.
    CComSafeArray<double> values(3, 1);
    ASSERT_NE(values.m_psa, nullptr);
    // The holder keeps its array locked for as long as it owns it.
    EXPECT_EQ(values.m_psa->cLocks, 1u);
    EXPECT_EQ(values.GetCount(), 3u);
    EXPECT_EQ(values.GetLowerBound(), 1);
    EXPECT_EQ(values.GetUpperBound(), 3);
    EXPECT_EQ(values.GetType(), VT_R8);
    values[1] = 0.5;
    EXPECT_EQ(values.SetAt(3, 1.5), S_OK);
    EXPECT_EQ(values.GetAt(3), 1.5);

    SAFEARRAY* detached = values.Detach();
    EXPECT_EQ(values.m_psa, nullptr);
    // Detach unlocks the array before handing it over.
    EXPECT_EQ(detached->cLocks, 0u);
    EXPECT_EQ(SafeArrayDestroy(detached), S_OK);

    CComSafeArray<BSTR> names;
    ASSERT_EQ(names.Create(2), S_OK);
    // The array gets its own copy of the text; the destructor unlocks and destroys the array,
    // freeing it.
    names.SetAt(0, CComBSTR(u"freed by the destructor"));
}

TEST(CComSafeArray, AddGrowsByOneAndStaysLocked)
{
    CComSafeArray<BSTR> names;
    EXPECT_EQ(names.GetCount(), 0u);
    CComBSTR first(u"a");
    ASSERT_EQ(names.Add(first), S_OK); // created by the first append
    // Add copies by default, so the stored BSTR is not first's.
    EXPECT_NE(names.GetAt(0), first.m_str);
    BSTR moved = SysAllocString(u"b");
    ASSERT_EQ(names.Add(moved, FALSE), S_OK); // taken over, not copied
    EXPECT_EQ(names.GetAt(1), moved);
    ASSERT_EQ(names.Add(CComBSTR(u"c")), S_OK);
    EXPECT_EQ(names.GetCount(), 3u);
    EXPECT_EQ(names.GetLowerBound(), 0);
    EXPECT_EQ(names.m_psa->cLocks, 1u);
    EXPECT_EQ(text_of(names[0]) + text_of(names[1]) + text_of(names[2]), u"abc");

    CComSafeArray<VARIANT> values;
    CComVariant text(u"moved bit for bit");
    // With FALSE the variant's bits are moved in, so both refer to one BSTR.
    ASSERT_EQ(values.Add(text, FALSE), S_OK);
    EXPECT_EQ(values.GetAt(0).bstrVal, text.bstrVal);
    text.vt = VT_EMPTY; // the array owns it now
    ASSERT_EQ(values.Add(CComVariant(7)), S_OK);
    EXPECT_EQ(values.GetAt(1).lVal, 7);
    EXPECT_EQ(values.GetCount(), 2u);

    CComSafeArray<int32_t> numbers;
    ASSERT_EQ(numbers.Create(), S_OK); // an existing array of no elements
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(numbers.Add(i * i), S_OK);
    EXPECT_EQ(numbers.GetCount(), 5u);
    // The fifth element is 4 * 4 = 16.
    EXPECT_EQ(numbers[4], 16);
    // Growing keeps a single lock, however many appends there were.
    EXPECT_EQ(numbers.m_psa->cLocks, 1u);
}

TEST(CComSafeArray, AddThatCannotCopyKeepsTheOldLength)
{
    CComSafeArray<BSTR> names;
    ASSERT_EQ(names.Add(CComBSTR(u"kept")), S_OK);
    BSTR text = SysAllocString(u"not copied");
    HRESULT hr;
    {
        out_of_memory oom;
        // Copying the text fails, so the array keeps its length of 1 and the caller still owns
        // text.
        hr = names.Add(text);
    }
    SysFreeString(text);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(names.GetCount(), 1u);
    EXPECT_EQ(text_of(names[0]), u"kept");
    EXPECT_EQ(names.m_psa->cLocks, 1u);
}

TEST(CComSafeArray, AttachRefusesNullAndForeignArraysWithInvalidArg)
{
    CComSafeArray<int32_t> colours;
    try {
        // A null array is refused by throwing E_INVALIDARG.
        colours.Attach(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(HRESULT(e), E_INVALIDARG);
    }
    SAFEARRAY* reals = SafeArrayCreateVector(VT_R8, 0, 2);
    try {
        // A VT_R8 array does not match the int32_t element type and is left unlocked.
        colours.Attach(reals);
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(HRESULT(e), E_INVALIDARG);
    }
    EXPECT_EQ(reals->cLocks, 0u); // still the caller's
    EXPECT_EQ(SafeArrayDestroy(reals), S_OK);

    SAFEARRAY* ints = SafeArrayCreateVector(VT_I4, 0, 2);
    ASSERT_EQ(colours.Attach(ints), S_OK);
    // Attach locks the array it takes over.
    EXPECT_EQ(ints->cLocks, 1u);
    EXPECT_EQ(colours.GetCount(), 2u);
    // The holder destroys it.
}

TEST(CComSafeArray, IndexOutsideTheBoundsAndFailingBoundQueriesThrow)
{
    CComSafeArray<int32_t> a(2);
    // Returns the code of a thrown CAtlException, or S_OK when the call does not throw.
    auto code_of = [](auto&& call) -> HRESULT {
        try {
            call();
        } catch (const CAtlException& e) {
            return e;
        }
        return S_OK;
    };
    // The bounds are 0 and 1, so both 2 and -1 fall outside.
    EXPECT_EQ(code_of([&] { a.GetAt(2); }), E_INVALIDARG);
    EXPECT_EQ(code_of([&] { a.GetAt(-1); }), E_INVALIDARG);
    EXPECT_EQ(code_of([&] { a.SetAt(5, 1); }), E_INVALIDARG);
    // Dimension 1 does not exist in a one-dimensional array, so the bound queries throw
    // DISP_E_BADINDEX.
    EXPECT_EQ(code_of([&] { a.GetLowerBound(1); }), DISP_E_BADINDEX);
    EXPECT_EQ(code_of([&] { a.GetUpperBound(1); }), DISP_E_BADINDEX);
    CComSafeArray<int32_t> none;
    // An empty holder has no array, so queries throw E_INVALIDARG.
    EXPECT_EQ(code_of([&] { none.GetAt(0); }), E_INVALIDARG);
    EXPECT_EQ(code_of([&] { none.GetType(); }), E_INVALIDARG);
}

TEST(CComSafeArray, TraitsMapElementTypes)
{
    EXPECT_EQ(CComSafeArray<int8_t>(1).GetType(), VT_I1);
    EXPECT_EQ(CComSafeArray<uint8_t>(1).GetType(), VT_UI1);
    EXPECT_EQ(CComSafeArray<int16_t>(1).GetType(), VT_I2);
    EXPECT_EQ(CComSafeArray<uint16_t>(1).GetType(), VT_UI2);
    EXPECT_EQ(CComSafeArray<uint32_t>(1).GetType(), VT_UI4);
    EXPECT_EQ(CComSafeArray<float>(1).GetType(), VT_R4);
    EXPECT_EQ(CComSafeArray<VARIANT>(1).GetType(), VT_VARIANT);
    // The second template argument sets the type to VT_BOOL; its elements are 2 bytes each.
    CComSafeArray<VARIANT_BOOL, VT_BOOL> flags(1);
    EXPECT_EQ(flags.GetType(), VT_BOOL);
    flags[0] = VARIANT_TRUE;
    EXPECT_EQ(flags.m_psa->cbElements, 2u);
}

TEST(CComSafeArray, UnknownArrayFlaggedForDispatchCountsAsDispatch)
{
    SAFEARRAYBOUND bound{1, 0};
    SAFEARRAY* psa = SafeArrayCreate(VT_UNKNOWN, 1, &bound);
    ASSERT_NE(psa, nullptr);
    // An array whose own type says VT_UNKNOWN while its flags say dispatch
    // interfaces: the type sits in the 4 bytes before the descriptor.
    uint32_t unknown = VT_UNKNOWN;
    // Writes the type into the 4 bytes before the descriptor.
    std::memcpy(reinterpret_cast<char*>(psa) - 4, &unknown, 4);
    psa->fFeatures = FADF_UNKNOWN | FADF_DISPATCH | FADF_HAVEVARTYPE;
    VARTYPE stored = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(psa, &stored), S_OK);
    ASSERT_EQ(stored, VT_UNKNOWN);

    // The dispatch flag makes an IUnknown* holder refuse the array.
    EXPECT_THROW(CComSafeArray<IUnknown*>().Attach(psa), CAtlException);
    CComSafeArray<IDispatch*> objects;
    ASSERT_EQ(objects.Attach(psa), S_OK);
    // The type comes from the flags, not from the stored VT_UNKNOWN.
    EXPECT_EQ(objects.GetType(), VT_DISPATCH);

    probe* raw = probe::make(9);
    ASSERT_EQ(objects.SetAt(0, static_cast<IDispatch*>(raw)), S_OK);
    ASSERT_EQ(objects.Add(static_cast<IDispatch*>(raw)), S_OK);
    // SetAt and Add each add a reference: 1 from make plus 2 gives 3.
    EXPECT_EQ(raw->refs(), 3u);
    objects.Destroy();
    // Destroy releases every element.
    EXPECT_EQ(raw->refs(), 1u);
    raw->Release();
}

TEST(CComSafeArray, CopiesAreDeepAndIndependent)
{
    CComSafeArray<BSTR> a;
    a.Add(CComBSTR(u"x"));
    // The copy constructor duplicates the array and each BSTR, and locks its own copy.
    CComSafeArray<BSTR> b(a);
    EXPECT_NE(b.m_psa, a.m_psa);
    EXPECT_NE(b[0], a[0]);
    EXPECT_EQ(b.m_psa->cLocks, 1u);
    SAFEARRAY* out = nullptr;
    ASSERT_EQ(a.CopyTo(&out), S_OK);
    // CopyTo hands out an unlocked copy that the caller destroys.
    EXPECT_EQ(out->cLocks, 0u);
    SafeArrayDestroy(out);
    // A BSTR array does not fit a double holder, so construction throws.
    EXPECT_THROW(CComSafeArray<double>{static_cast<const SAFEARRAY*>(a.m_psa)}, CAtlException);
}

TEST(Converters, NarrowAndWideRoundTripAsUtf8)
{
    CA2W wide("K\xc3\xb6ln \xf0\x9f\x8c\x8d");
    // The 4-byte UTF-8 globe becomes two UTF-16 units.
    EXPECT_EQ(std::u16string(wide), u"Köln 🌍");
    CW2A narrow(wide);
    EXPECT_STREQ(narrow, "K\xc3\xb6ln \xf0\x9f\x8c\x8d");
    // Null maps to null in both directions, while an empty text stays an empty text.
    EXPECT_EQ(static_cast<const char16_t*>(CA2W(nullptr)), nullptr);
    EXPECT_EQ(static_cast<const char*>(CW2A(nullptr)), nullptr);
    EXPECT_EQ(std::u16string(CA2W("")), u"");
}

} // namespace

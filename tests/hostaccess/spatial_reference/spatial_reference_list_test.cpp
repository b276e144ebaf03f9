// Reading a host reference's WKT and describing it as a named list, against
// a reference double whose export and interfaces the tests choose.
#include "lists/named_list.h"
#include "spatial_reference/spatial_reference.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

// Stands in for a host reference. When unknown is set, it also answers for the unknown coordinate
// system interface.
class reference_double final : public stelmar::spatial_reference, public stelmar::unknown_coordinate_system {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        *object = nullptr;
        if (riid == IID_IUnknown || riid == winc::iid_of<stelmar::spatial_reference>())
            *object = static_cast<stelmar::spatial_reference*>(this);
        else if (unknown && riid == winc::iid_of<stelmar::unknown_coordinate_system>())
            *object = static_cast<stelmar::unknown_coordinate_system*>(this);
        else
            return E_NOINTERFACE;
        // Every successful query adds a reference; the list test checks that the count is back to
        // 1 afterwards.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    // The double lives on the stack, so Release only counts and never deletes.
    ULONG Release() override { return --references; }

    HRESULT get_factory_code(LONG* out) override
    {
        // On failure, out is left untouched.
        if (FAILED(code_result)) return code_result;
        *out = code;
        return S_OK;
    }
    HRESULT get_text_length(LONG* out) override
    {
        *out = length;
        return S_OK;
    }
    HRESULT export_text(BSTR buffer, LONG size) override
    {
        // Copies at most size characters and never adds a terminator, so the reader must stop at a
        // zero or at the length.
        for (LONG i = 0; i < size && i < static_cast<LONG>(text.size()); ++i) buffer[i] = text[i];
        return S_OK;
    }

    // Starts at 1 for the test's own reference.
    ULONG references = 1;
    bool unknown = false;
    LONG code = 0;
    HRESULT code_result = S_OK;
    LONG length = 0;
    std::u16string text;
};

// "<null>" keeps a null BSTR apart from an empty one.
std::u16string bstr_text(BSTR text) { return text ? std::u16string(text, SysStringLen(text)) : u"<null>"; }

// The list's names and values, checked for the fixed shape {"WKT": BSTR, "WKID": I4}.
void expect_list(VARIANT list, const std::u16string& wkt, int32_t wkid)
{
    const named_list_arrays arrays = unpack_named_list(list);
    ASSERT_EQ(array_length(arrays.names), 2u);
    ASSERT_EQ(array_length(arrays.values), 2u);
    BSTR* names = static_cast<BSTR*>(arrays.names->pvData);
    VARIANT* values = static_cast<VARIANT*>(arrays.values->pvData);
    EXPECT_EQ(bstr_text(names[0]), u"WKT");
    EXPECT_EQ(bstr_text(names[1]), u"WKID");
    ASSERT_EQ(values[0].vt, VT_BSTR);
    EXPECT_NE(values[0].bstrVal, nullptr);
    EXPECT_EQ(bstr_text(values[0].bstrVal), wkt);
    ASSERT_EQ(values[1].vt, VT_I4);
    EXPECT_EQ(values[1].lVal, wkid);
    // Clears the list, so each call consumes the VARIANT it was given.
    VariantClear(&list);
}

TEST(spatial_reference_wkt, reads_the_export_up_to_its_first_zero)
{
    reference_double reference;
    // The length of 12 covers 11 characters plus a zero, and the text goes on past that zero.
    // Reading stops at index 11.
    reference.length = 12;
    reference.text = std::u16string(u"GEOGCS[\"a\"]\0xx", 14);
    EXPECT_EQ(spatial_reference_wkt(&reference), u"GEOGCS[\"a\"]");

    reference.text = u"";
    EXPECT_EQ(spatial_reference_wkt(&reference), u""); // wrote nothing

    // A zero length and a null reference both give empty text.
    reference.length = 0;
    EXPECT_EQ(spatial_reference_wkt(&reference), u"");
    EXPECT_EQ(spatial_reference_wkt(nullptr), u"");
}

TEST(spatial_reference_wkt, rejects_a_negative_length_and_reports_no_memory)
{
    reference_double reference;
    // A negative length raises CAtlException with E_INVALIDARG.
    reference.length = -1;
    try {
        spatial_reference_wkt(&reference);
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(static_cast<HRESULT>(e), E_INVALIDARG);
    }

    reference.length = 4;
    // Failing the first allocation makes the read throw E_OUTOFMEMORY.
    winc_fail_allocations_after(0);
    try {
        spatial_reference_wkt(&reference);
        ADD_FAILURE() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(static_cast<HRESULT>(e), E_OUTOFMEMORY);
    }
    // -1 turns the failure injection off again so later tests allocate normally.
    winc_fail_allocations_after(-1);
}

TEST(spatial_reference_to_list, describes_text_and_code)
{
    reference_double reference;
    reference.length = 5;
    reference.text = u"PROJ1";
    reference.code = 32611;
    expect_list(spatial_reference_to_list(&reference), u"PROJ1", 32611);

    // A failing factory code shows up as WKID 0, not as an error.
    reference.code_result = E_FAIL;
    expect_list(spatial_reference_to_list(&reference), u"PROJ1", 0);
    // Back to 1: every interface queried during both calls was released.
    EXPECT_EQ(reference.references, 1u);
}

TEST(spatial_reference_to_list, unknown_coordinate_system_has_no_text_and_null_is_vt_null)
{
    reference_double reference;
    // As an unknown coordinate system, the reference gets an empty text even though its export has
    // some. The code is still reported.
    reference.unknown = true;
    reference.length = 5;
    reference.text = u"NOTME";
    reference.code = 7;
    expect_list(spatial_reference_to_list(&reference), u"", 7);

    // A null reference yields VT_NULL rather than a list.
    VARIANT none = spatial_reference_to_list(nullptr);
    EXPECT_EQ(none.vt, VT_NULL);
}

TEST(make_spatial_reference_list, keeps_an_empty_text_as_an_empty_bstr)
{
    // An empty text is still a real BSTR, which expect_list checks is non-null. Negative codes
    // pass through as they are.
    expect_list(make_spatial_reference_list(sr_spec{}), u"", 0);
    expect_list(make_spatial_reference_list(sr_spec{u"WGS 84", -5}), u"WGS 84", -5);
}

TEST(make_spatial_reference_list, reports_no_memory_as_its_exception)
{
    // Failing after each of 0 to 5 allocations, the build must either complete or throw
    // E_OUTOFMEMORY. Injection is switched off before expect_list, on both paths, so the checks
    // themselves can allocate.
    for (int n = 0; n < 6; ++n) {
        winc_fail_allocations_after(n);
        try {
            VARIANT list = make_spatial_reference_list(sr_spec{u"WGS 84", 4326});
            winc_fail_allocations_after(-1);
            expect_list(list, u"WGS 84", 4326);
        } catch (const CAtlException& e) {
            winc_fail_allocations_after(-1);
            EXPECT_EQ(static_cast<HRESULT>(e), E_OUTOFMEMORY) << n;
        }
    }
    winc_fail_allocations_after(-1);
}

} // namespace
} // namespace tess

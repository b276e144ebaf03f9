// Named lists: their shape, the appending helpers, packing, merging and
// unpacking, including what malformed input and allocation failures leave.
#include "lists/named_list.h"

#include "winc/atl.h"
#include "winc/platform.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

// Uses SysStringLen so text past an embedded zero is kept; a null BSTR becomes "<null>", distinct
// from an empty string.
std::string utf8(BSTR text) { return text ? winc::utf16_to_utf8(std::u16string_view(text, SysStringLen(text))) : "<null>"; }

std::string dump(const VARIANT& v);

// Renders as "[vt:e1,e2]" with the array's own element type first, reading pvData from its first
// element whatever the lower bound is.
std::string dump_array(SAFEARRAY* array)
{
    if (!array) return "<no array>";
    VARTYPE vt = VT_EMPTY;
    // An array whose element type cannot be recovered is shown as such rather than read as some
    // guessed type.
    if (FAILED(SafeArrayGetVartype(array, &vt))) return "<untyped array>";
    std::string out = "[" + std::to_string(vt) + ":";
    const ULONG count = array_length(array);
    for (ULONG i = 0; i < count; ++i) {
        out += i ? "," : "";
        switch (vt) {
        case VT_BSTR: out += utf8(static_cast<BSTR*>(array->pvData)[i]); break;
        case VT_VARIANT: out += dump(static_cast<VARIANT*>(array->pvData)[i]); break;
        case VT_I4: out += std::to_string(static_cast<int32_t*>(array->pvData)[i]); break;
        case VT_R8: out += std::to_string(static_cast<double*>(array->pvData)[i]); break;
        // Element types the tests never build print as "?", so a comparison still fails visibly.
        default: out += "?"; break;
        }
    }
    return out + "]";
}

// A text form of a VARIANT, deep enough to compare lists before and after.
std::string dump(const VARIANT& v)
{
    // The tag's element type is printed before the array's own one, so a mismatch shows:
    // make_int_list gives "array12[3:10,0]", tagged VARIANT (12) but holding I4 (3).
    if (v.vt & VT_ARRAY) return "array" + std::to_string(v.vt & VT_TYPEMASK) + dump_array(v.parray);
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_I4: return "i4 " + std::to_string(v.lVal);
    case VT_R8: return "r8 " + std::to_string(v.dblVal);
    // VARIANT_TRUE is -1, so a true flag prints "bool -1".
    case VT_BOOL: return "bool " + std::to_string(v.boolVal);
    case VT_BSTR: return "bstr " + utf8(v.bstrVal);
    default: return "vt " + std::to_string(v.vt);
    }
}

std::vector<std::string> names_of(const VARIANT& list)
{
    // Names come from the unpacked names array; a null BSTR name shows as "<null>".
    const named_list_arrays arrays = unpack_named_list(list);
    std::vector<std::string> names;
    for (ULONG i = 0; i < array_length(arrays.names); ++i) names.push_back(utf8(static_cast<BSTR*>(arrays.names->pvData)[i]));
    return names;
}

const VARIANT& value_at(const VARIANT& list, ULONG index)
{
    // Reads the values as VARIANTs, so it is only meaningful for lists whose values array holds
    // VT_VARIANT; the reference points into the list and lives only as long as it does.
    return static_cast<VARIANT*>(unpack_named_list(list).values->pvData)[index];
}

VARTYPE values_element_type(const VARIANT& list)
{
    VARTYPE vt = VT_EMPTY;
    // Asks the values array itself rather than the outer tag, which can differ, as make_int_list
    // shows.
    EXPECT_EQ(SafeArrayGetVartype(unpack_named_list(list).values, &vt), S_OK);
    return vt;
}

// A list (k1 = 1, k2 = 2, ...) with the given keys.
CComVariant int_list(std::initializer_list<const char16_t*> keys)
{
    named_list_builder builder;
    int32_t value = 1;
    // value++ numbers entries from 1, so {a, b} becomes a = 1, b = 2.
    for (const char16_t* key : keys) list_add_int(builder, key, value++);
    CComVariant list;
    VARIANT packed = detach_and_pack(builder);
    // Attach takes over packed and empties it, so the CComVariant alone frees the list.
    list.Attach(&packed);
    return list;
}

// Turns a CAtlException into its HRESULT and a normal return into S_OK; any other exception still
// propagates.
HRESULT thrown_by(auto&& body)
{
    try {
        body();
    } catch (const CAtlException& e) {
        return e;
    }
    return S_OK;
}

TEST(named_list, builder_without_entries_packs_tags_with_null_arrays)
{
    named_list_builder builder;
    CComVariant list;
    VARIANT packed = detach_and_pack(builder);
    list.Attach(&packed);

    // The outer list is a two-element VARIANT array even with no entries: names tagged as a BSTR
    // array, values as a VARIANT array.
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(array_length(list.parray), 2u);
    const auto* elements = static_cast<const VARIANT*>(list.parray->pvData);
    EXPECT_EQ(elements[0].vt, VT_ARRAY | VT_BSTR);
    // With no entries the tags stay but carry no arrays at all.
    EXPECT_EQ(elements[0].parray, nullptr);
    EXPECT_EQ(elements[1].vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(elements[1].parray, nullptr);
    // cLocks of 0 means no lock is left on the outer array, so it can be destroyed.
    EXPECT_EQ(list.parray->cLocks, 0u);
}

TEST(named_list, entries_keep_their_order_names_and_values)
{
    named_list_builder builder;
    list_add_bool(builder, u"hasZ", true);
    list_add_bool(builder, u"hasM", false);
    list_add_int(builder, u"WKID", 4326);
    list_add_double(builder, u"xmin", -1.5);
    // A null text is kept as a null BSTR entry, and the same name may appear twice.
    list_add_string(builder, u"alias", nullptr);
    list_add_string(builder, u"alias", u"Stra\u00DFen");
    // list_add_type takes UTF-8, converts it, and files it under the name "type".
    list_add_type(builder, "Z\xC3\xBCrich");
    // A null name is accepted and stays null in the names array.
    list_add_int(builder, nullptr, 7);
    // Before packing, names and values grow together, one of each per call.
    EXPECT_EQ(builder.names.GetCount(), 8u);
    EXPECT_EQ(builder.values.GetCount(), 8u);
    CComVariant list;
    VARIANT packed = detach_and_pack(builder);
    list.Attach(&packed);

    EXPECT_EQ(names_of(list),
              (std::vector<std::string>{"hasZ", "hasM", "WKID", "xmin", "alias", "alias", "type", "<null>"}));
    EXPECT_EQ(values_element_type(list), VT_VARIANT);
    EXPECT_EQ(dump(value_at(list, 0)), "bool -1");
    EXPECT_EQ(dump(value_at(list, 1)), "bool 0");
    EXPECT_EQ(dump(value_at(list, 2)), "i4 4326");
    // std::to_string prints doubles with six decimals, hence "-1.500000".
    EXPECT_EQ(dump(value_at(list, 3)), "r8 -1.500000");
    EXPECT_EQ(dump(value_at(list, 4)), "bstr <null>");
    EXPECT_EQ(dump(value_at(list, 5)), "bstr Stra\xC3\x9F" "en");
    EXPECT_EQ(dump(value_at(list, 6)), "bstr Z\xC3\xBCrich");
    EXPECT_EQ(dump(value_at(list, 7)), "i4 7");
    // Packed arrays are handed over unlocked, so the list can be cleared.
    EXPECT_EQ(list.Clear(), S_OK);
}

// A builder may start from arrays the host made (a property set's), whose
// lower bound need not be 0.
TEST(named_list, appends_follow_the_lower_bound_of_arrays_taken_over)
{
    // Lower bounds above and below zero, and names and values with different bounds.
    const struct {
        LONG names_lower, values_lower;
    } cases[] = {{1, 1}, {-1, -1}, {1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.names_lower) + " " + std::to_string(c.values_lower));
        named_list_builder builder;
        CComSafeArray<BSTR> names(2, c.names_lower);
        names.GetAt(c.names_lower) = SysAllocString(u"a");
        names.GetAt(c.names_lower + 1) = SysAllocString(u"b");
        CComSafeArray<VARIANT> values(2, c.values_lower);
        CComVariant(1, VT_I4).Detach(&values.GetAt(c.values_lower));
        CComVariant(2, VT_I4).Detach(&values.GetAt(c.values_lower + 1));
        // Ownership passes from the CComSafeArrays to the builder, as with arrays taken from a
        // property set.
        builder.names.Attach(names.Detach());
        builder.values.Attach(values.Detach());

        list_add_int(builder, u"c", 3);
        list_add_string(builder, u"d", u"four");
        // Appending grows the existing names array in place instead of rebuilding it from index 0.
        EXPECT_EQ(builder.names.GetLowerBound(), c.names_lower);
        CComVariant list;
        VARIANT packed = detach_and_pack(builder);
        list.Attach(&packed);
        EXPECT_EQ(names_of(list), (std::vector<std::string>{"a", "b", "c", "d"}));
        // value_at indexes pvData from 0, so index 1 is the second original value whatever the
        // lower bound.
        EXPECT_EQ(dump(value_at(list, 1)), "i4 2");
        EXPECT_EQ(dump(value_at(list, 2)), "i4 3");
        EXPECT_EQ(dump(value_at(list, 3)), "bstr four");
    }
}

TEST(named_list, bstr_is_taken_with_its_exact_byte_length)
{
    // The zero in the middle would cut the text short if its length were measured up to the first
    // null.
    static const char bytes[] = {'a', 0, 'b'};
    named_list_builder builder;
    // The BSTR is handed to the builder; the test never frees it.
    list_add_bstr(builder, u"session", SysAllocStringByteLen(bytes, sizeof bytes));
    list_add_bstr(builder, u"organization", nullptr);
    const VARIANT& session = builder.values.GetAt(0);
    ASSERT_EQ(session.vt, VT_BSTR);
    EXPECT_EQ(SysStringByteLen(session.bstrVal), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(session.bstrVal), 3), std::string(bytes, 3));
    EXPECT_EQ(builder.values.GetAt(1).vt, VT_BSTR);
    // A null BSTR is stored as a VT_BSTR whose pointer is null, not turned into VT_EMPTY or
    // VT_NULL.
    EXPECT_EQ(builder.values.GetAt(1).bstrVal, nullptr);
}

TEST(named_list, typed_value_arrays)
{
    named_list_builder builder;
    const double cellsize[] = {0.5, 2};
    const int32_t block_size[] = {128, 64};
    std::vector<BSTR> portals = {SysAllocString(u"https://a"), nullptr};
    // These helpers file values under fixed names, "cellsize" and "block_size", as checked below.
    list_add_cellsize(builder, cellsize);
    list_add_block_size(builder, block_size);
    list_add_strings(builder, u"portals", portals);
    // The builder takes the strings over and nulls each slot in the vector.
    EXPECT_EQ(portals, (std::vector<BSTR>{nullptr, nullptr}));
    CComVariant list;
    VARIANT packed = detach_and_pack(builder);
    list.Attach(&packed);

    EXPECT_EQ(names_of(list), (std::vector<std::string>{"cellsize", "block_size", "portals"}));
    // Element types: 5 is VT_R8, 3 is VT_I4 and 8 is VT_BSTR, and each value is tagged with its
    // own array's type.
    EXPECT_EQ(dump(value_at(list, 0)), "array5[5:0.500000,2.000000]");
    EXPECT_EQ(dump(value_at(list, 1)), "array3[3:128,64]");
    EXPECT_EQ(dump(value_at(list, 2)), "array8[8:https://a,<null>]");
}

TEST(named_list, array_is_tagged_with_its_own_element_type)
{
    SAFEARRAY* unknowns = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    ASSERT_NE(unknowns, nullptr);
    unknowns->fFeatures |= FADF_DISPATCH; // an IUnknown array marked as holding dispatch interfaces
    named_list_builder builder;
    list_add_array(builder, u"r8", SafeArrayCreateVector(VT_R8, 0, 3));
    list_add_array(builder, u"dispatch", SafeArrayCreateVector(VT_DISPATCH, 0, 1));
    list_add_array(builder, u"marked", unknowns);
    EXPECT_EQ(builder.values.GetAt(0).vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(builder.values.GetAt(1).vt, VT_ARRAY | VT_DISPATCH);
    // The tag follows the array's dispatch marking (VT_DISPATCH), not the VT_UNKNOWN it was
    // created with.
    EXPECT_EQ(builder.values.GetAt(2).vt, VT_ARRAY | VT_DISPATCH);

    // A null array is rejected with E_INVALIDARG, and the counts below show that neither a name
    // nor a value was added.
    EXPECT_EQ(thrown_by([&] { list_add_array(builder, u"none", nullptr); }), E_INVALIDARG);
    EXPECT_EQ(builder.names.GetCount(), 3u);
    EXPECT_EQ(builder.values.GetCount(), 3u);
}

TEST(named_list, ready_variants_are_moved_in)
{
    CComVariant nested = int_list({u"major", u"minor"});
    VARIANT text{};
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"moved");
    named_list_builder builder;
    list_add_gdb_version(builder, &nested);
    list_add_variant(builder, u"text", &text);
    // Both sources are left VT_EMPTY: the builder moves them in without copying their contents.
    EXPECT_EQ(nested.vt, VT_EMPTY);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(utf8(builder.names.GetAt(0)), "gdb_version");
    // list_add_gdb_version files the nested list under "gdb_version"; the nested list is itself a
    // packed named list.
    EXPECT_EQ(dump(builder.values.GetAt(0)), "array12[12:array8[8:major,minor],array12[12:i4 1,i4 2]]");
    EXPECT_EQ(dump(builder.values.GetAt(1)), "bstr moved");
}

TEST(named_list, int_list_has_a_typed_values_array_under_the_variant_tag)
{
    const char16_t* names[] = {u"major", u"minor"};
    const int32_t values[] = {10, 0};
    CComVariant list;
    VARIANT packed = make_int_list(names, values);
    list.Attach(&packed);

    EXPECT_EQ(static_cast<const VARIANT*>(list.parray->pvData)[1].vt, VT_ARRAY | VT_VARIANT);
    // The outer tag says VARIANT, yet the values array holds I4.
    EXPECT_EQ(values_element_type(list), VT_I4);
    EXPECT_EQ(dump(list), "array12[12:array8[8:major,minor],array12[3:10,0]]");
}

TEST(named_list, make_named_list_takes_the_values_over)
{
    const char16_t* names[] = {u"a", nullptr};
    VARIANT values[2] = {};
    values[0].vt = VT_BSTR;
    values[0].bstrVal = SysAllocString(u"x");
    values[1].vt = VT_I4;
    values[1].lVal = 3;
    CComVariant list;
    VARIANT packed = make_named_list(names, values);
    list.Attach(&packed);

    // The first value is emptied, taken over by the list.
    EXPECT_EQ(values[0].vt, VT_EMPTY);
    EXPECT_EQ(dump(list), "array12[12:array8[8:a,<null>],array12[12:bstr x,i4 3]]");

    VARIANT more{};
    more.vt = VT_BSTR;
    more.bstrVal = SysAllocString(u"lost");
    // No names for one value: the call throws E_INVALIDARG.
    EXPECT_EQ(thrown_by([&] { make_named_list(std::span<const char16_t* const>(), std::span<VARIANT>(&more, 1)); }),
              E_INVALIDARG);
    EXPECT_EQ(more.vt, VT_EMPTY); // handed over and freed
}

TEST(named_list, merge_keeps_every_entry_in_order)
{
    CComVariant first = int_list({u"a", u"b"});
    CComVariant second = int_list({u"b", u"c"});
    CComVariant merged;
    VARIANT result = merge_named_lists(first, second);
    merged.Attach(&result);

    // Merging concatenates: the duplicate "b" stays twice and the values keep their own order, 1,
    // 2, 1, 2.
    EXPECT_EQ(dump(merged), "array12[12:array8[8:a,b,b,c],array12[12:i4 1,i4 2,i4 1,i4 2]]");
    // Both inputs are emptied; their entries now belong to the merged list.
    EXPECT_EQ(first.vt, VT_EMPTY);
    EXPECT_EQ(second.vt, VT_EMPTY);
}

TEST(named_list, merge_with_nothing_gives_the_other_list)
{
    CComVariant list = int_list({u"a", u"b"});
    SAFEARRAY* const outer = list.parray;
    VARIANT null{};
    null.vt = VT_NULL;
    CComVariant merged;
    VARIANT result = merge_named_lists(list, null);
    merged.Attach(&result);
    // With VT_NULL on one side, the other list comes back as the very same outer array, not a
    // copy.
    EXPECT_EQ(merged.parray, outer);

    VARIANT empty{};
    CComVariant back;
    // VT_EMPTY works the same way, on either side.
    result = merge_named_lists(empty, merged);
    back.Attach(&result);
    EXPECT_EQ(back.parray, outer);

    VARIANT other_null{};
    other_null.vt = VT_NULL;
    // Two null inputs merge to VT_NULL.
    EXPECT_EQ(merge_named_lists(null, other_null).vt, VT_NULL);
}

// Inputs that cannot be merged; each is rejected before anything moves.
struct bad_merge_case {
    const char* name;
    // Each case builds its input afresh, since the test takes it over and clears it.
    VARIANT (*make)();
};

// Takes the CComVariant by value and moves its content into a plain VARIANT for the factories
// below.
VARIANT detach(CComVariant v)
{
    VARIANT out{};
    v.Detach(&out);
    return out;
}

// Lets googletest print a failing case by its name.
void PrintTo(const bad_merge_case& c, std::ostream* os) { *os << c.name; }

class merge_rejection_test : public ::testing::TestWithParam<bad_merge_case> {};

TEST_P(merge_rejection_test, rejected_merge_leaves_both_inputs_intact)
{
    CComVariant good = int_list({u"a", u"b"});
    VARIANT bad_raw = GetParam().make();
    CComVariant bad;
    bad.Attach(&bad_raw);
    const std::string good_before = dump(good);
    const std::string bad_before = dump(bad);

    // Both argument orders are tried, since either side may be the bad one.
    EXPECT_EQ(thrown_by([&] { merge_named_lists(good, bad); }), E_INVALIDARG);
    EXPECT_EQ(thrown_by([&] { merge_named_lists(bad, good); }), E_INVALIDARG);
    // Comparing dumps catches any entries moved out of either list before the rejection.
    EXPECT_EQ(dump(good), good_before);
    EXPECT_EQ(dump(bad), bad_before);
    // Clear returning S_OK shows no lock was left on the arrays.
    EXPECT_EQ(good.Clear(), S_OK);
    EXPECT_EQ(bad.Clear(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, merge_rejection_test,
    ::testing::Values(
        bad_merge_case{"typed_double_values",
                       [] {
                           CComSafeArray<BSTR> names(1);
                           names.GetAt(0) = SysAllocString(u"xmin");
                           CComSafeArray<double> values(1);
                           // Names with a zero-filled double array: merge needs VARIANT values and
                           // rejects typed ones.
                           return pack_named_list(names.Detach(), values.Detach());
                       }},
        bad_merge_case{"typed_int_values",
                       [] {
                           const char16_t* names[] = {u"major"};
                           const int32_t values[] = {10};
                           // Rejected for merging even though unpack_named_list accepts the same
                           // kind of list below.
                           return make_int_list(names, values);
                       }},
        bad_merge_case{"no_entries",
                       [] {
                           named_list_builder builder;
                           // Null arrays under the tags, unlike VT_EMPTY or VT_NULL, which merge
                           // accepts.
                           return detach_and_pack(builder);
                       }},
        bad_merge_case{"values_shorter_than_names",
                       [] {
                           CComSafeArray<BSTR> names(3);
                           for (LONG i = 0; i < 3; ++i) names.GetAt(i) = SysAllocString(u"key");
                           CComSafeArray<VARIANT> values(2);
                           values.GetAt(0).vt = VT_BSTR;
                           // One value owns a BSTR, so a half-done merge that moved it would
                           // change the dump.
                           values.GetAt(0).bstrVal = SysAllocString(u"owned");
                           return pack_named_list(names.Detach(), values.Detach());
                       }},
        bad_merge_case{"one_element_outer",
                       [] {
                           CComSafeArray<VARIANT> outer(1);
                           outer.GetAt(0).vt = VT_ARRAY | VT_BSTR;
                           // Only a names element, with no values element after it.
                           outer.GetAt(0).parray = SafeArrayCreateVector(VT_BSTR, 0, 0);
                           VARIANT v{};
                           v.vt = VT_ARRAY | VT_VARIANT;
                           v.parray = outer.Detach();
                           return v;
                       }},
        bad_merge_case{"elements_without_arrays",
                       [] {
                           CComSafeArray<VARIANT> outer(2);
                           // Two elements, neither of them an array.
                           outer.GetAt(0).vt = VT_I4;
                           outer.GetAt(0).lVal = 0x1234;
                           outer.GetAt(1).vt = VT_I4;
                           VARIANT v{};
                           v.vt = VT_ARRAY | VT_VARIANT;
                           v.parray = outer.Detach();
                           return v;
                       }},
        bad_merge_case{"not_a_list", [] { return detach(CComVariant(5)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(named_list, merge_with_itself_is_rejected)
{
    CComVariant list = int_list({u"a"});
    // Merging a list with itself throws, and the list keeps its one entry.
    EXPECT_EQ(thrown_by([&] { merge_named_lists(list, list); }), E_INVALIDARG);
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"a"}));
}

TEST(named_list, unpack_of_one_element_outer_is_rejected_and_the_list_still_clears)
{
    VARIANT list{};
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    EXPECT_EQ(thrown_by([&] { unpack_named_list(list); }), E_INVALIDARG);
    // VariantClear succeeding shows the rejected unpack left no lock behind.
    EXPECT_EQ(VariantClear(&list), S_OK);
}

TEST(named_list, unpack_takes_the_value_type_from_the_array)
{
    const char16_t* names[] = {u"major", u"minor"};
    const int32_t values[] = {10, 0};
    CComVariant list;
    VARIANT packed = make_int_list(names, values);
    list.Attach(&packed);
    const named_list_arrays arrays = unpack_named_list(list);
    EXPECT_EQ(array_length(arrays.names), 2u);
    EXPECT_EQ(array_length(arrays.values), 2u);
    // The values array keeps I4 elements, so it is read as int32_t here, not as VARIANT.
    EXPECT_EQ(static_cast<int32_t*>(arrays.values->pvData)[0], 10);
}

// Every allocation of an append, and of a merge, failing in turn.
TEST(named_list, append_that_cannot_allocate_leaves_the_builder_as_it_was)
{
    // 0 and 2 existing entries: one append into an empty builder, one into arrays that already
    // hold entries.
    for (int existing : {0, 2}) {
        bool appended = false;
        // allowed grows by one per pass until the append succeeds, so each allocation of the
        // append is made to fail once.
        for (int allowed = 0; !appended; ++allowed) {
            SCOPED_TRACE("existing " + std::to_string(existing) + ", allowed " + std::to_string(allowed));
            named_list_builder builder;
            for (int i = 0; i < existing; ++i) list_add_int(builder, u"old", i);
            winc_fail_allocations_after(allowed);
            const HRESULT hr = thrown_by([&] { list_add_string(builder, u"new", u"text"); });
            // -1 restores normal allocation before any check or cleanup runs.
            winc_fail_allocations_after(-1);

            // Names and values stay paired after a failure, so no half-done append is left behind.
            EXPECT_EQ(builder.names.GetCount(), builder.values.GetCount());
            appended = hr == S_OK;
            EXPECT_EQ(builder.names.GetCount(), ULONG(existing + (appended ? 1 : 0)));
            if (!appended) {
                // Each failure from a blocked allocation reports E_OUTOFMEMORY.
                EXPECT_EQ(hr, E_OUTOFMEMORY);
            }
            // The builder goes on working.
            list_add_int(builder, u"after", 9);
            CComVariant list;
            VARIANT packed = detach_and_pack(builder);
            list.Attach(&packed);
            EXPECT_EQ(names_of(list).back(), "after");
            // The packed list also keeps as many values as names.
            EXPECT_EQ(array_length(unpack_named_list(list).values), array_length(unpack_named_list(list).names));
        }
    }
}

TEST(named_list, handed_over_texts_are_freed_when_an_append_fails)
{
    // Leaks would show under the leak checker.
    for (int allowed = 0; allowed < 8; ++allowed) {
        named_list_builder builder;
        // text is never freed by the test, so list_add_bstr owns it whether or not the append
        // succeeds.
        BSTR text = SysAllocString(u"session");
        std::vector<BSTR> texts = {SysAllocString(u"a"), SysAllocString(u"b")};
        winc_fail_allocations_after(allowed);
        // Results are ignored; only ownership and the paired counts are checked.
        thrown_by([&] { list_add_bstr(builder, u"session", text); });
        thrown_by([&] { list_add_strings(builder, u"portals", texts); });
        winc_fail_allocations_after(-1);
        // The vector's strings are taken over even when the append throws.
        EXPECT_EQ(texts, (std::vector<BSTR>{nullptr, nullptr}));
        EXPECT_EQ(builder.names.GetCount(), builder.values.GetCount());
    }
}

TEST(named_list, merge_that_cannot_allocate_leaves_both_inputs_intact)
{
    bool merged = false;
    // Same scheme as the append test: one more allocation is allowed each pass until the merge
    // succeeds.
    for (int allowed = 0; !merged; ++allowed) {
        SCOPED_TRACE("allowed " + std::to_string(allowed));
        CComVariant first = int_list({u"a", u"b"});
        CComVariant second = int_list({u"c"});
        const std::string first_before = dump(first);
        const std::string second_before = dump(second);
        winc_fail_allocations_after(allowed);
        VARIANT result{};
        // result is only written when the merge returns.
        const HRESULT hr = thrown_by([&] { result = merge_named_lists(first, second); });
        winc_fail_allocations_after(-1);
        merged = hr == S_OK;
        if (merged) {
            CComVariant list;
            list.Attach(&result);
            EXPECT_EQ(names_of(list), (std::vector<std::string>{"a", "b", "c"}));
        } else {
            EXPECT_EQ(hr, E_OUTOFMEMORY);
            // A failed merge leaves both inputs exactly as they were.
            EXPECT_EQ(dump(first), first_before);
            EXPECT_EQ(dump(second), second_before);
        }
    }
}

} // namespace
} // namespace tess

/*
 * Builds, reads and merges named lists. A named list is a VARIANT over a one-dimensional outer
 * array of two VARIANTs: an array of BSTR names and an array of values (VARIANTs, or int32 for
 * make_int_list). A builder's two arrays grow together through append_entry, and detach_and_pack
 * wraps them up. Arrays and values handed to these functions pass into their ownership, even when
 * they fail. Failures are thrown as CAtlException: E_INVALIDARG for a malformed list, and the
 * HRESULT of a platform call otherwise.
 */
#include "lists/named_list.h"

#include <memory>

namespace tess {
namespace {

struct safearray_destroyer {
    void operator()(SAFEARRAY* array) const noexcept { SafeArrayDestroy(array); }
};
using owned_safearray = std::unique_ptr<SAFEARRAY, safearray_destroyer>;

[[noreturn]] void invalid_list() { AtlThrow(E_INVALIDARG); }

void throw_if_failed(HRESULT hr)
{
    if (FAILED(hr)) AtlThrow(hr);
}

CComBSTR copy_name(const char16_t* name)
{
    return CComBSTR(name); // throws E_OUTOFMEMORY for a name that cannot be copied
}

// The index the next Add fills: arrays taken over from the host (a property
// set's) need not start at 0, nor share one lower bound.
template <class T>
LONG next_index(const CComSafeArray<T>& array)
{
    // For example, a host array with lower bound 1 and 3 elements gives 4; an array not made yet
    // gives 0.
    return array.m_psa ? static_cast<LONG>(array.GetLowerBound() + static_cast<LONG>(array.GetCount())) : 0;
}

// The one way an entry gets in: both arrays grow first, then both new slots
// are written, so a growth that fails leaves the builder as it was.
void append_entry(named_list_builder& builder, CComBSTR& name, CComVariant& value)
{
    CComSafeArray<BSTR>& names = builder.names;
    const bool names_were_absent = !names.m_psa;
    const ULONG count = names.GetCount();
    const LONG lower_bound = names_were_absent ? 0 : names.GetLowerBound();
    const LONG name_slot = next_index(names);
    const LONG value_slot = next_index(builder.values);
    // Both Adds pass FALSE, so no copy is made; the slots get a null BSTR and an empty VARIANT,
    // which are filled in below.
    throw_if_failed(names.Add(nullptr, FALSE));
    const HRESULT grown = builder.values.Add(VARIANT{}, FALSE);
    if (FAILED(grown)) {
        // Shrinking never fails: the platform keeps the larger block if it must.
        if (names_were_absent)
            names.Destroy();
        else
            names.Resize(count, lower_bound);
        AtlThrow(grown);
    }
    // From here on nothing can fail, so the name and value leave the caller's holders only once
    // both slots exist. When an Add throws, those holders still free them.
    names.GetAt(name_slot) = name.Detach();
    value.Detach(&builder.values.GetAt(value_slot));
}

void append_entry(named_list_builder& builder, const char16_t* name, CComVariant& value)
{
    CComBSTR name_copy = copy_name(name);
    append_entry(builder, name_copy, value);
}

CComVariant array_variant(VARTYPE element_type, SAFEARRAY* array)
{
    CComVariant v;
    v.vt = static_cast<VARTYPE>(VT_ARRAY | element_type);
    v.parray = array;
    return v;
}

template <class T>
CComVariant typed_array(std::span<const T> items)
{
    // The array has lower bound 0; automation_type<T>::vt supplies the element tag, for example
    // VT_R8 for double.
    CComSafeArray<T> array(static_cast<ULONG>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) array.GetAt(static_cast<LONG>(i)) = items[i];
    return array_variant(winc::atl_detail::automation_type<T>::vt, array.Detach());
}

CComSafeArray<BSTR> name_array(std::span<const char16_t* const> names, size_t count)
{
    CComSafeArray<BSTR> array(static_cast<ULONG>(count));
    // Only the first count names are copied, so a longer names span leaves the extra names unused.
    for (size_t i = 0; i < count; ++i) array.GetAt(static_cast<LONG>(i)) = copy_name(names[i]).Detach();
    return array;
}

// The outer array is made before anything is handed to it, so that a list
// that cannot be made loses nothing it was to take over.
CComSafeArray<VARIANT> make_outer_array() { return CComSafeArray<VARIANT>(2); }

// Cannot fail, which lets callers release their arrays into it without any chance of a leak.
VARIANT fill_named_list(CComSafeArray<VARIANT>& outer, SAFEARRAY* names, SAFEARRAY* values) noexcept
{
    VARIANT& name_slot = outer.GetAt(0);
    name_slot.vt = VT_ARRAY | VT_BSTR;
    name_slot.parray = names;
    VARIANT& value_slot = outer.GetAt(1);
    value_slot.vt = VT_ARRAY | VT_VARIANT;
    value_slot.parray = values;
    VARIANT list{};
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = outer.Detach();
    return list;
}

bool is_nothing(const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_NULL; }

VARIANT take(VARIANT& v)
{
    // The VARIANT is moved out by copying its bits and marking the source empty, so clearing the
    // source later frees nothing twice.
    VARIANT taken = v;
    v.vt = VT_EMPTY;
    return taken;
}

bool element_type_is(SAFEARRAY* array, VARTYPE expected)
{
    // SafeArrayGetVartype fails for arrays that carry no element type, and such arrays count as a
    // mismatch.
    VARTYPE vt = VT_EMPTY;
    return SUCCEEDED(SafeArrayGetVartype(array, &vt)) && vt == expected;
}

// Direct access to a validated array's elements while it is read.
template <class T>
class array_data {
public:
    explicit array_data(SAFEARRAY* array) : array_(array)
    {
        void* data = nullptr;
        // The array stays locked until the destructor; copying is deleted so that it is unlocked
        // exactly once.
        throw_if_failed(SafeArrayAccessData(array, &data));
        data_ = static_cast<T*>(data);
    }
    array_data(const array_data&) = delete;
    array_data& operator=(const array_data&) = delete;
    ~array_data() { SafeArrayUnaccessData(array_); }
    T& operator[](size_t i) const { return data_[i]; }

private:
    SAFEARRAY* array_;
    T* data_ = nullptr;
};

struct mergeable_list {
    SAFEARRAY* outer;
    SAFEARRAY* names;
    SAFEARRAY* values;
    ULONG count;
};

mergeable_list check_mergeable(const VARIANT& list)
{
    const named_list_arrays arrays = unpack_named_list(list);
    if (!arrays.names || !arrays.values) invalid_list();
    if (!element_type_is(arrays.names, VT_BSTR) || !element_type_is(arrays.values, VT_VARIANT)) invalid_list();
    if (SafeArrayGetDim(arrays.names) != 1 || SafeArrayGetDim(arrays.values) != 1) invalid_list();
    // Only as many entries as there are names are moved; for example, 3 names and 4 values move 3,
    // and the fourth value is freed when its input is cleared.
    const ULONG count = array_length(arrays.names);
    if (array_length(arrays.values) < count) invalid_list();
    return {list.parray, arrays.names, arrays.values, count};
}

// Moves every entry of `from` into the slots starting at `at`, leaving empty
// slots behind, so that clearing the input later frees nothing twice.
void move_entries(const mergeable_list& from, CComSafeArray<BSTR>& names, CComSafeArray<VARIANT>& values, ULONG at)
{
    const array_data<BSTR> from_names(from.names);
    const array_data<VARIANT> from_values(from.values);
    for (ULONG i = 0; i < from.count; ++i) {
        // The data pointers index from 0 whatever the source's lower bound, while the new arrays
        // start at 0, so entry i lands in slot at + i.
        names.GetAt(static_cast<LONG>(at + i)) = from_names[i];
        from_names[i] = nullptr;
        values.GetAt(static_cast<LONG>(at + i)) = from_values[i];
        from_values[i].vt = VT_EMPTY;
    }
}

} // namespace

VARIANT pack_named_list(SAFEARRAY* names, SAFEARRAY* values)
{
    owned_safearray owned_names(names);
    owned_safearray owned_values(values);
    CComSafeArray<VARIANT> outer = make_outer_array();
    // If the outer array cannot be made, the owners destroy both arrays; release hands them over
    // only to the call that cannot fail.
    return fill_named_list(outer, owned_names.release(), owned_values.release());
}

VARIANT detach_and_pack(named_list_builder& builder)
{
    SAFEARRAY* values = builder.values.Detach();
    SAFEARRAY* names = builder.names.Detach();
    return pack_named_list(names, values);
}

VARIANT make_named_list(std::span<const char16_t* const> names, std::span<VARIANT> values)
{
    // Whatever has not moved into the list when this throws is cleared, as the
    // caller has handed it over.
    struct handed_over {
        std::span<VARIANT> values;
        // On success every value has already been marked VT_EMPTY, so this clears only what a
        // throw left behind.
        ~handed_over()
        {
            for (VARIANT& v : values) VariantClear(&v);
        }
    } guard{values};

    // Too few names fails before anything is made, and the guard still clears all the values.
    if (names.size() < values.size()) invalid_list();
    CComSafeArray<VARIANT> outer = make_outer_array();
    CComSafeArray<BSTR> name_copies = name_array(names, values.size());
    CComSafeArray<VARIANT> value_array(static_cast<ULONG>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        value_array.GetAt(static_cast<LONG>(i)) = values[i];
        values[i].vt = VT_EMPTY;
    }
    return fill_named_list(outer, name_copies.Detach(), value_array.Detach());
}

VARIANT make_int_list(std::span<const char16_t* const> names, std::span<const int32_t> values)
{
    if (names.size() < values.size()) invalid_list();
    CComSafeArray<VARIANT> outer = make_outer_array();
    CComSafeArray<BSTR> name_copies = name_array(names, values.size());
    CComSafeArray<int32_t> value_array(static_cast<ULONG>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) value_array.GetAt(static_cast<LONG>(i)) = values[i];
    return fill_named_list(outer, name_copies.Detach(), value_array.Detach());
}

named_list_arrays unpack_named_list(const VARIANT& list)
{
    // A by-reference VARIANT or a null array pointer is rejected before the array is touched.
    if ((list.vt & VT_ARRAY) == 0 || (list.vt & VT_BYREF) != 0 || !list.parray) invalid_list();
    SAFEARRAY* outer = list.parray;
    if (!element_type_is(outer, VT_VARIANT) || SafeArrayGetDim(outer) != 1) invalid_list();
    LONG lower = 0;
    LONG upper = -1;
    throw_if_failed(SafeArrayGetLBound(outer, 1, &lower));
    throw_if_failed(SafeArrayGetUBound(outer, 1, &upper));
    // Accepts any lower bound up to 0 with at least indices 0 and 1; with lower bound -1, names is
    // elements[1] and values is elements[2].
    if (lower > 0 || upper < 1) invalid_list();
    const auto* elements = static_cast<const VARIANT*>(outer->pvData);
    const VARIANT& names = elements[0 - lower];
    const VARIANT& values = elements[1 - lower];
    // The tags' element types are not looked at, but a pointer is read only
    // from an element that holds an array.
    if ((names.vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY || (values.vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY)
        invalid_list();
    // The pointers stay owned by list; the caller must not destroy them.
    return {names.parray, values.parray};
}

ULONG array_length(const SAFEARRAY* array)
{
    if (!array || array->cDims != 1) return 0;
    return array->rgsabound[0].cElements;
}

VARIANT merge_named_lists(VARIANT& first, VARIANT& second)
{
    // When one side is empty or null, the other comes back as it is, without being checked.
    if (is_nothing(second)) return take(first);
    if (is_nothing(first)) return take(second);

    const mergeable_list a = check_mergeable(first);
    const mergeable_list b = check_mergeable(second);
    // The same arrays on both sides would be moved twice.
    if (a.outer == b.outer || a.names == b.names || a.values == b.values || a.names == b.values ||
        a.values == b.names)
        invalid_list();
    // For example, 4000000000 plus 400000000 entries would wrap a ULONG, so the merge is refused
    // before anything is allocated.
    if (a.count > ULONG(-1) - b.count) AtlThrow(E_OUTOFMEMORY);

    // All three arrays are made before any entry moves, so a failed allocation leaves both inputs
    // intact.
    CComSafeArray<VARIANT> outer = make_outer_array();
    CComSafeArray<BSTR> names(a.count + b.count);
    CComSafeArray<VARIANT> values(a.count + b.count);
    // Nothing below can fail.
    move_entries(a, names, values, 0);
    move_entries(b, names, values, a.count);
    // The inputs now hold only null names and empty values, plus any values beyond the name count,
    // which are freed here.
    VariantClear(&first);
    VariantClear(&second);
    return fill_named_list(outer, names.Detach(), values.Detach());
}

void list_add_bool(named_list_builder& builder, const char16_t* name, bool value)
{
    CComVariant v(value);
    append_entry(builder, name, v);
}

void list_add_int(named_list_builder& builder, const char16_t* name, int32_t value)
{
    CComVariant v(value);
    append_entry(builder, name, v);
}

void list_add_double(named_list_builder& builder, const char16_t* name, double value)
{
    CComVariant v(value);
    append_entry(builder, name, v);
}

void list_add_string(named_list_builder& builder, const char16_t* name, const char16_t* text)
{
    CComBSTR name_copy = copy_name(name);
    // The name is copied first, so a failed copy leaves nothing else to free.
    CComVariant v(text);
    append_entry(builder, name_copy, v);
}

void list_add_bstr(named_list_builder& builder, const char16_t* name, BSTR text)
{
    CComBSTR owned;
    // The text is owned from the start, so it is freed if copying the name throws.
    owned.Attach(text);
    CComBSTR name_copy = copy_name(name);
    // The entry takes the given text itself: the same bytes as a copy by byte length.
    CComVariant v;
    v.vt = VT_BSTR;
    v.bstrVal = owned.Detach();
    append_entry(builder, name_copy, v);
}

void list_add_type(named_list_builder& builder, const char* type_name)
{
    CComBSTR name_copy = copy_name(u"type");
    CComVariant v(type_name);
    append_entry(builder, name_copy, v);
}

void list_add_gdb_version(named_list_builder& builder, VARIANT* version)
{
    // Forwards version to list_add_variant under the fixed name "gdb_version".
    list_add_variant(builder, u"gdb_version", version);
}

void list_add_variant(named_list_builder& builder, const char16_t* name, VARIANT* value)
{
    CComVariant v;
    // Takes over the caller's VARIANT, so it is the entry's from here on or is freed with v.
    throw_if_failed(v.Attach(value));
    append_entry(builder, name, v);
}

void list_add_array(named_list_builder& builder, const char16_t* name, SAFEARRAY* array)
{
    owned_safearray owned(array);
    VARTYPE vt = VT_EMPTY;
    // A null array, or one whose element type cannot be found, is rejected; owned destroys
    // whatever was passed in.
    if (!array || FAILED(winc::atl_detail::actual_vartype(array, vt))) invalid_list();
    CComVariant v = array_variant(vt, owned.release());
    append_entry(builder, name, v);
}

void list_add_cellsize(named_list_builder& builder, std::span<const double> cellsize)
{
    CComVariant v = typed_array(cellsize);
    append_entry(builder, u"cellsize", v);
}

void list_add_block_size(named_list_builder& builder, std::span<const int32_t> block_size)
{
    CComVariant v = typed_array(block_size);
    append_entry(builder, u"block_size", v);
}

void list_add_strings(named_list_builder& builder, const char16_t* name, std::span<BSTR> texts)
{
    CComSafeArray<BSTR> array;
    const HRESULT created = array.Create(static_cast<ULONG>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each text either moves into the array or is freed, and its slot in texts is set to null,
        // so the caller owns none of them afterwards.
        if (SUCCEEDED(created))
            array.GetAt(static_cast<LONG>(i)) = texts[i];
        else
            SysFreeString(texts[i]);
        texts[i] = nullptr;
    }
    // The creation failure is thrown only after every text has been dealt with.
    throw_if_failed(created);
    CComVariant v = array_variant(VT_BSTR, array.Detach());
    append_entry(builder, name, v);
}

} // namespace tess

// Named lists: R-style named lists carried across the library boundary as one
// VARIANT of a fixed shape, and the helpers that build, pack, merge and
// unpack them.
//
//   the VARIANT   VT_ARRAY|VT_VARIANT, holding the outer array
//   outer array   one dimension, lower bound 0, two VARIANTs:
//     element 0   VT_ARRAY|VT_BSTR: the names (a name may be a null BSTR)
//     element 1   VT_ARRAY|VT_VARIANT: the values, as many as names. The array's
//                 own element type may also be VT_BSTR, VT_R8 or VT_I4 when all
//                 values share it; readers take the type from the array.
//
// A list built without entries carries both tags with null arrays; "nothing to
// describe" is VT_NULL, not a list. Entries keep the order they were added in;
// names are neither unique nor sorted.
//
// Every helper throws CAtlException: E_OUTOFMEMORY when a text or array cannot
// be allocated, E_INVALIDARG for a malformed list. The operations' boundary
// turns that into their failure result.
#pragma once

#include "winc/atl.h"
#include "winc/platform.h"

#include <cstdint>
#include <span>

namespace tess {

// The two arrays a describing function fills, held locked while it appends.
// Both start absent; each append grows both by exactly one element, and an
// append that fails leaves both as they were.
struct named_list_builder {
    CComSafeArray<BSTR> names;
    CComSafeArray<VARIANT> values;
};

// Packing. The returned VARIANT belongs to the caller.
//
// Takes over both arrays, also when it throws; their element types and
// lengths are not checked.
VARIANT pack_named_list(SAFEARRAY* names, SAFEARRAY* values);
// Packs what the builder holds and leaves it empty.
VARIANT detach_and_pack(named_list_builder& builder);
// One entry per value; names.size() must be at least values.size(). The
// values are handed over, also when it throws: the list takes their content
// and leaves each VT_EMPTY.
VARIANT make_named_list(std::span<const char16_t* const> names, std::span<VARIANT> values);
// The values array has element type VT_I4.
VARIANT make_int_list(std::span<const char16_t* const> names, std::span<const int32_t> values);

// Unpacking: both arrays are borrowed from the list. The list must be an
// outer VARIANT array with elements 0 and 1, each holding an array (which may
// be null); otherwise E_INVALIDARG and the list is left as it was.
struct named_list_arrays {
    SAFEARRAY* names;
    SAFEARRAY* values;
};
named_list_arrays unpack_named_list(const VARIANT& list);
// The element count of a one-dimensional array; a missing array counts as empty.
ULONG array_length(const SAFEARRAY* array);

// The entries of first followed by those of second (duplicates kept). A
// VT_EMPTY or VT_NULL input gives the other one back. Otherwise both must be
// lists with a VT_BSTR names array and a VT_VARIANT values array at least as
// long; both are checked whole before anything moves, so a rejected or failed
// merge leaves both inputs as they were. Whatever the result took is left
// VT_EMPTY in the inputs.
VARIANT merge_named_lists(VARIANT& first, VARIANT& second);

// Appending. A null name appends a null BSTR.
void list_add_bool(named_list_builder& builder, const char16_t* name, bool value);
void list_add_int(named_list_builder& builder, const char16_t* name, int32_t value);
void list_add_double(named_list_builder& builder, const char16_t* name, double value);
// A null text gives VT_BSTR with a null pointer.
void list_add_string(named_list_builder& builder, const char16_t* name, const char16_t* text);
// The BSTR is handed over, also when the append throws.
void list_add_bstr(named_list_builder& builder, const char16_t* name, BSTR text);
// "type": narrow text in the thread's code page.
void list_add_type(named_list_builder& builder, const char* type_name);
// "gdb_version": a ready list, handed over and left VT_EMPTY.
void list_add_gdb_version(named_list_builder& builder, VARIANT* version);
// A ready VARIANT, handed over and left VT_EMPTY.
void list_add_variant(named_list_builder& builder, const char16_t* name, VARIANT* value);
// An array, handed over, tagged VT_ARRAY with its own element type (an
// IUnknown array flagged for dispatch interfaces counts as VT_DISPATCH). A
// null array is E_INVALIDARG.
void list_add_array(named_list_builder& builder, const char16_t* name, SAFEARRAY* array);
// "cellsize": VT_ARRAY|VT_R8.
void list_add_cellsize(named_list_builder& builder, std::span<const double> cellsize);
// "block_size": VT_ARRAY|VT_I4.
void list_add_block_size(named_list_builder& builder, std::span<const int32_t> block_size);
// VT_ARRAY|VT_BSTR; the BSTRs are handed over (null entries stay null), also
// when the append throws, and left null in the span.
void list_add_strings(named_list_builder& builder, const char16_t* name, std::span<BSTR> texts);

} // namespace tess

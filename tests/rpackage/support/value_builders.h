// Host values for the conversion tests, built the way the host-access
// library builds them (CoTaskMem buffers, SAFEARRAYs, BSTRs).
#pragma once

#include "winc/platform.h"

#include <cstring>
#include <string>
#include <vector>

namespace tess::r::testing {

// Gives a fresh BSTR from SysAllocString, which whoever takes it over must free. Any text past an
// embedded null is lost.
inline BSTR bstr(const std::u16string& text) { return SysAllocString(text.c_str()); }

// A one-dimensional array of vt holding the given raw elements.
template <class T>
SAFEARRAY* array_of(VARTYPE vt, const std::vector<T>& elements)
{
    // Lower bound 0, with one element per vector entry.
    SAFEARRAY* array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(elements.size()));
    // Elements are copied bitwise, so BSTRs or VARIANT contents pass into the array, and
    // destroying the array frees them. An empty vector skips the copy.
    if (!elements.empty()) std::memcpy(array->pvData, elements.data(), elements.size() * sizeof(T));
    return array;
}

inline SAFEARRAY* bstr_array(const std::vector<std::u16string>& texts)
{
    std::vector<BSTR> elements;
    // Each text gets a new BSTR, which the array then holds.
    for (const auto& t : texts) elements.push_back(bstr(t));
    return array_of(VT_BSTR, elements);
}

// Takes the variants' contents over (they are not cleared by the caller).
inline SAFEARRAY* variant_array(const std::vector<VARIANT>& elements) { return array_of(VT_VARIANT, elements); }

inline VARIANT array_variant(VARTYPE element_type, SAFEARRAY* array)
{
    VARIANT v{};
    // For example, VT_BSTR gives VT_ARRAY | VT_BSTR. The variant takes the array over, so
    // VariantClear destroys it.
    v.vt = static_cast<VARTYPE>(VT_ARRAY | element_type);
    v.parray = array;
    return v;
}

inline VARIANT i4(LONG value)
{
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

inline VARIANT r8(double value)
{
    VARIANT v{};
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

inline VARIANT bstr_variant(const std::u16string& text)
{
    VARIANT v{};
    v.vt = VT_BSTR;
    v.bstrVal = bstr(text);
    return v;
}

// A named_list: names and values arrays in a two-element VARIANT array.
inline VARIANT named_form(SAFEARRAY* names, VARTYPE values_type, SAFEARRAY* values)
{
    // Element 0 holds the names as a BSTR array and element 1 the values typed values_type. Both
    // arrays pass into the outer one.
    return array_variant(VT_VARIANT, variant_array({array_variant(VT_BSTR, names), array_variant(values_type, values)}));
}

// CoTaskMem copies, as column buffers are.
template <class T>
T* task_copy(const std::vector<T>& values)
{
    // One extra byte keeps the request non-zero when values is empty. The block is uninitialised
    // beyond the copy and is freed with CoTaskMemFree, which PropVariantClear uses for counted
    // arrays.
    T* block = static_cast<T*>(CoTaskMemAlloc(values.size() * sizeof(T) + 1));
    if (!values.empty()) std::memcpy(block, values.data(), values.size() * sizeof(T));
    return block;
}

inline char* task_text(const std::string& text)
{
    char* block = static_cast<char*>(CoTaskMemAlloc(text.size() + 1));
    // Copies the terminating null too, so a text of length n needs n + 1 bytes.
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

inline char16_t* task_wide_text(const std::u16string& text)
{
    // Sizes are in bytes: n code units plus a terminator, two bytes each.
    auto* block = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return block;
}

inline PROPVARIANT pv_ints(const std::vector<LONG>& values)
{
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_I4;
    // A count and a CoTaskMem buffer, the layout PropVariantClear expects for VT_VECTOR.
    pv.cal = {static_cast<ULONG>(values.size()), task_copy(values)};
    return pv;
}

inline PROPVARIANT pv_reals(const std::vector<double>& values)
{
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_R8;
    pv.cadbl = {static_cast<ULONG>(values.size()), task_copy(values)};
    return pv;
}

inline PROPVARIANT pv_bytes(const std::vector<UCHAR>& values)
{
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_UI1;
    pv.caub = {static_cast<ULONG>(values.size()), task_copy(values)};
    return pv;
}

// Null entries stand for missing texts.
inline PROPVARIANT pv_cstrs(const std::vector<const char*>& texts)
{
    std::vector<LPSTR> elements;
    // A null entry stays a null pointer in the vector; every other entry gets its own CoTaskMem
    // copy.
    for (const char* t : texts) elements.push_back(t ? task_text(t) : nullptr);
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_LPSTR;
    // The pointer array is itself a CoTaskMem block, so PropVariantClear frees both levels.
    pv.calpstr = {static_cast<ULONG>(elements.size()), task_copy(elements)};
    return pv;
}

inline PROPVARIANT pv_bstrs(const std::vector<const char16_t*>& texts)
{
    std::vector<BSTR> elements;
    // Missing texts stay null BSTRs; the pointer array is again CoTaskMem.
    for (const char16_t* t : texts) elements.push_back(t ? SysAllocString(t) : nullptr);
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_BSTR;
    pv.cabstr = {static_cast<ULONG>(elements.size()), task_copy(elements)};
    return pv;
}

inline PROPVARIANT pv_wcstrs(const std::vector<const char16_t*>& texts)
{
    std::vector<LPWSTR> elements;
    for (const char16_t* t : texts) elements.push_back(t ? task_wide_text(t) : nullptr);
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_LPWSTR;
    pv.calpwstr = {static_cast<ULONG>(elements.size()), task_copy(elements)};
    return pv;
}

// Takes the elements over.
inline PROPVARIANT pv_list(const std::vector<PROPVARIANT>& elements)
{
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | VT_VARIANT;
    // Elements are copied bitwise, so their buffers now belong to the list and are cleared with
    // it.
    pv.capropvar = {static_cast<ULONG>(elements.size()), task_copy(elements)};
    return pv;
}

inline PROPVARIANT pv_null()
{
    PROPVARIANT pv{};
    pv.vt = VT_NULL;
    return pv;
}

inline PROPVARIANT pv_cstr(const std::string& text)
{
    PROPVARIANT pv{};
    pv.vt = VT_LPSTR;
    pv.pszVal = task_text(text);
    return pv;
}

// Clears a PROPVARIANT when the test ends.
struct pv_holder {
    // Takes v over as it is. Copying is deleted so that PropVariantClear runs once per value.
    PROPVARIANT value;
    explicit pv_holder(PROPVARIANT v) : value(v) {}
    pv_holder(const pv_holder&) = delete;
    pv_holder& operator=(const pv_holder&) = delete;
    ~pv_holder() { PropVariantClear(&value); }
};

struct variant_holder {
    // The VARIANT counterpart, clearing with VariantClear when the test ends.
    VARIANT value;
    explicit variant_holder(VARIANT v) : value(v) {}
    variant_holder(const variant_holder&) = delete;
    variant_holder& operator=(const variant_holder&) = delete;
    ~variant_holder() { VariantClear(&value); }
};

} // namespace tess::r::testing

/*
 * Builds PROPVARIANT values in which every pointer is a CoTaskMemAlloc block, either taken over
 * from the caller (the vectors) or copied here (the strings), so one PropVariantClear on the
 * result frees them all.
 */
#include "selection/propvariant_makers.h"

#include "winc/memory.h"

#include <cstring>
#include <limits>

namespace tess {

namespace {

// Sets the vector type and fills the counted-array member that the pointer-to-member selects;
// items and count are stored as given, without a copy, so the buffer now belongs to the value.
template <class Vector, class T>
PROPVARIANT vector_of(VARTYPE element, Vector PROPVARIANT::*member, T* items, ULONG count) noexcept
{
    PROPVARIANT pv{};
    pv.vt = VT_VECTOR | element;
    (pv.*member).cElems = count;
    (pv.*member).pElems = items;
    return pv;
}

} // namespace

PROPVARIANT pv_vector(int32_t* items, ULONG count) noexcept { return vector_of(VT_I4, &PROPVARIANT::cal, items, count); }
PROPVARIANT pv_vector(double* items, ULONG count) noexcept { return vector_of(VT_R8, &PROPVARIANT::cadbl, items, count); }
PROPVARIANT pv_vector(BSTR* items, ULONG count) noexcept { return vector_of(VT_BSTR, &PROPVARIANT::cabstr, items, count); }
PROPVARIANT pv_vector(uint8_t* items, ULONG count) noexcept { return vector_of(VT_UI1, &PROPVARIANT::caub, items, count); }

PROPVARIANT pv_vector(PROPVARIANT* items, ULONG count) noexcept
{
    return vector_of(VT_VARIANT, &PROPVARIANT::capropvar, items, count);
}

PROPVARIANT pv_int32(int32_t value) noexcept
{
    PROPVARIANT pv{};
    pv.vt = VT_I4;
    pv.lVal = value;
    return pv;
}

PROPVARIANT pv_null() noexcept
{
    PROPVARIANT pv{};
    pv.vt = VT_NULL;
    return pv;
}

PROPVARIANT pv_copy_strings(std::span<const std::string_view> texts) noexcept
{
    // Refuses counts that would not fit cElems or whose array byte size would overflow size_t.
    if (texts.empty() || texts.size() > std::numeric_limits<ULONG>::max() ||
        texts.size() > std::numeric_limits<size_t>::max() / sizeof(LPSTR))
        return pv_null();
    auto* items = static_cast<LPSTR*>(CoTaskMemAlloc(texts.size() * sizeof(LPSTR)));
    if (!items) return pv_null();
    // cElems starts at 0 and rises only as each copy is stored, so PropVariantClear on failure
    // frees exactly the strings made so far plus the array.
    PROPVARIANT pv = vector_of(VT_LPSTR, &PROPVARIANT::calpstr, items, 0);
    for (std::string_view text : texts) {
        PROPVARIANT copy = pv_string(text.data(), text.size());
        if (copy.vt != VT_LPSTR) {
            PropVariantClear(&pv);
            return pv_null();
        }
        items[pv.calpstr.cElems++] = copy.pszVal;
    }
    return pv;
}

PROPVARIANT pv_string(const char* text, std::optional<size_t> length) noexcept
{
    const size_t size = length ? *length : text ? std::strlen(text) : 0;
    // A length of SIZE_MAX would make size + 1 wrap to zero.
    if (size == static_cast<size_t>(-1)) return pv_null();
    auto* copy = static_cast<char*>(CoTaskMemAlloc(size + 1));
    if (!copy) return pv_null();
    if (size) std::memcpy(copy, text, size);
    copy[size] = '\0';
    PROPVARIANT pv{};
    pv.vt = VT_LPSTR;
    pv.pszVal = copy;
    return pv;
}

} // namespace tess

/*
 * Turns a host colour map into a VT_ARRAY | VT_BSTR of "#rrggbb" texts, one per entry, in the
 * map's order. A missing map, or one that returns no array, gives VT_NULL. A present but malformed
 * array throws through AtlThrow.
 */
#include "raster/raster_description.h"

#include "lists/variant_results.h"

#include "winc/atl.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tess {
namespace {

// "#rrggbb" of a colour word that keeps red in its lowest byte.
std::u16string colour_text(uint32_t word)
{
    // Swaps the low and high bytes: word 0x00332211 (red 0x11, green 0x22, blue 0x33) becomes rgb
    // 0x112233 and the text "#112233". Any bits above the low 24 are dropped.
    const uint32_t rgb = ((word & 0xFFu) << 16) | (word & 0xFF00u) | ((word >> 16) & 0xFFu);
    // Eight bytes hold the seven characters plus snprintf's terminator; rgb never exceeds six hex
    // digits.
    char narrow[8];
    std::snprintf(narrow, sizeof narrow, "#%06x", unsigned(rgb));
    return std::u16string(narrow, narrow + 7);
}

bool holds_words(SAFEARRAY* array)
{
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt))) return false;
    // Only 4-byte integer element types pass, since each element is read into a uint32_t.
    return vt == VT_I4 || vt == VT_UI4 || vt == VT_INT || vt == VT_UINT;
}

} // namespace

VARIANT colormap_to_hex(stelmar::colormap* colors)
{
    if (!colors) return null_variant();
    CComVariant words;
    if (colors->get_colors(&words) != S_OK || !(words.vt & VT_ARRAY)) return null_variant();
    // A by-reference array is followed through its pointer; a null one becomes nullptr and is
    // rejected on the next line.
    SAFEARRAY* array = (words.vt & VT_BYREF) ? (words.pparray ? *words.pparray : nullptr) : words.parray;
    if (!array || !holds_words(array)) AtlThrow(E_INVALIDARG);
    LONG lower = 0;
    LONG upper = -1;
    if (HRESULT hr = SafeArrayGetLBound(array, 1, &lower); FAILED(hr)) AtlThrow(hr);
    if (HRESULT hr = SafeArrayGetUBound(array, 1, &upper); FAILED(hr)) AtlThrow(hr);
    // An empty array, with upper below lower, gives a zero-length result rather than a negative
    // count.
    const ULONG count = upper >= lower ? ULONG(upper - lower + 1) : 0;
    CComSafeArray<BSTR> texts;
    if (HRESULT hr = texts.Create(count, 0); FAILED(hr)) AtlThrow(hr);
    for (ULONG i = 0; i < count; ++i) {
        LONG index = lower + LONG(i);
        uint32_t word = 0;
        if (HRESULT hr = SafeArrayGetElement(array, &index, &word); FAILED(hr)) AtlThrow(E_INVALIDARG);
        const std::u16string text = colour_text(word);
        BSTR element = SysAllocStringLen(text.data(), UINT(text.size()));
        if (!element) AtlThrow(E_OUTOFMEMORY);
        LONG at = LONG(i);
        const HRESULT hr = SafeArrayPutElement(texts.m_psa, &at, element);
        // SafeArrayPutElement stores its own copy of a BSTR, so the local one is freed whatever
        // the result.
        SysFreeString(element);
        if (FAILED(hr)) AtlThrow(hr);
    }
    VARIANT result{};
    result.vt = VT_ARRAY | VT_BSTR;
    // Detach hands the array to the returned VARIANT, which the caller then owns.
    result.parray = texts.Detach();
    return result;
}

} // namespace tess

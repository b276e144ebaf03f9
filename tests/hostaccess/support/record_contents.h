// Reading column records back into plain values, for the builder tests.
#pragma once

#include "column_record.h"

#include "winc/platform.h"
#include "winc/propvariant.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace tess::testing {

// Doubles are compared by bits so NaN values, which never compare equal with ==, can still be
// checked exactly.
inline uint64_t bits_of(double value) { return std::bit_cast<uint64_t>(value); }

inline constexpr uint64_t real_na_bits = 0x7FF80000000007A2;
inline constexpr uint64_t quiet_nan_bits = 0x7FF8000000000000;

inline std::vector<int32_t> ints_of(const PROPVARIANT& pv)
{
    // A PROPVARIANT of another type reads as an empty vector, the same as an empty vector of the
    // right type.
    if (pv.vt != (VT_VECTOR | VT_I4)) return {};
    return {pv.cal.pElems, pv.cal.pElems + pv.cal.cElems};
}

inline std::vector<double> doubles_of(const PROPVARIANT& pv)
{
    if (pv.vt != (VT_VECTOR | VT_R8)) return {};
    return {pv.cadbl.pElems, pv.cadbl.pElems + pv.cadbl.cElems};
}

// "<null>" stands for a null BSTR or string.
inline std::vector<std::string> strings_of(const PROPVARIANT& pv)
{
    std::vector<std::string> texts;
    if (pv.vt == (VT_VECTOR | VT_BSTR)) {
        for (ULONG i = 0; i < pv.cabstr.cElems; ++i) {
            BSTR s = pv.cabstr.pElems[i];
            texts.push_back(s ? winc::utf16_to_utf8(std::u16string_view(s, SysStringLen(s))) : "<null>");
        }
    } else if (pv.vt == (VT_VECTOR | VT_LPSTR)) {
        for (ULONG i = 0; i < pv.calpstr.cElems; ++i)
            texts.push_back(pv.calpstr.pElems[i] ? pv.calpstr.pElems[i] : "<null>");
    }
    return texts;
}

inline std::vector<uint8_t> bytes_of(const PROPVARIANT& pv)
{
    if (pv.vt != (VT_VECTOR | VT_UI1)) return {};
    return {pv.caub.pElems, pv.caub.pElems + pv.caub.cElems};
}

// The elements of a VT_VECTOR|VT_VARIANT, borrowed from it.
inline std::vector<const PROPVARIANT*> elements_of(const PROPVARIANT& pv)
{
    std::vector<const PROPVARIANT*> out;
    if (pv.vt != (VT_VECTOR | VT_VARIANT)) return out;
    // The pointers point into pv and stay valid only while pv is unchanged.
    for (ULONG i = 0; i < pv.capropvar.cElems; ++i) out.push_back(&pv.capropvar.pElems[i]);
    return out;
}

// Reads the count through caub because every counted-array member of the union begins with cElems;
// a non-vector gives 0.
inline ULONG vector_count(const PROPVARIANT& pv) { return (pv.vt & VT_VECTOR) ? pv.caub.cElems : 0; }

} // namespace tess::testing

// GUIDs, interface identifiers and their text forms.
#pragma once

#include "winc/types.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCLSID = CLSID*;

inline bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

namespace winc {

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" at compile time; a malformed
// text makes the constant expression ill-formed.
constexpr uint32_t hex_digit(char c)
{
    return (c >= '0' && c <= '9') ? uint32_t(c - '0')
         : (c >= 'a' && c <= 'f') ? uint32_t(c - 'a' + 10)
         : (c >= 'A' && c <= 'F') ? uint32_t(c - 'A' + 10)
         : throw "invalid hex digit in GUID";
}
constexpr uint32_t hex_field(const char* s, int digits)
{
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) v = (v << 4) | hex_digit(s[i]);
    return v;
}
constexpr GUID make_guid(const char (&s)[37])
{
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "malformed GUID";
    GUID g{hex_field(s, 8), uint16_t(hex_field(s + 9, 4)), uint16_t(hex_field(s + 14, 4)), {}};
    g.Data4[0] = uint8_t(hex_field(s + 19, 2));
    g.Data4[1] = uint8_t(hex_field(s + 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = uint8_t(hex_field(s + 24 + 2 * i, 2));
    return g;
}

// Every interface names its identifier inside its body with WINC_IID, so the
// identifier travels with the type in whatever namespace it is declared:
//   struct IFoo : IUnknown { WINC_IID("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"); ... };
template <class T> constexpr const IID& iid_of() { return T::iid; }

} // namespace winc

#define WINC_IID(text) static constexpr GUID iid = winc::make_guid(text)

extern "C" {
WINC_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int max_chars);
WINC_API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
WINC_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);
}

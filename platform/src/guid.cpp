/*
 * Converts GUIDs to and from the braced text form of five dash-separated hex groups. Parsing walks
 * one cursor through fixed-width groups with read_hex and expect, accepts either hex case, and
 * fails on any deviation; formatting always writes uppercase.
 */
#include "winc/guid.h"
#include "winc/errors.h"

#include <cstdio>

namespace {

int hex_value(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Digits accumulate most significant first: "1A" gives 0x1, then 0x1A, which is 26.
bool read_hex(const char16_t*& p, int digits, uint32_t& out)
{
    out = 0;
    for (int i = 0; i < digits; ++i, ++p) {
        int v = hex_value(*p);
        if (v < 0) return false;
        out = (out << 4) | uint32_t(v);
    }
    return true;
}

bool expect(const char16_t*& p, char16_t c)
{
    if (*p != c) return false;
    ++p;
    return true;
}

} // namespace

extern "C" int StringFromGUID2(REFGUID g, LPOLESTR buffer, int max_chars)
{
    constexpr int needed = 39; // 38 characters and the terminator
    // A buffer of fewer than 39 characters gets nothing written and 0 returned.
    if (!buffer || max_chars < needed) return 0;
    char text[needed + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    for (int i = 0; i < needed; ++i) buffer[i] = char16_t(text[i]);
    return needed;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid) return E_INVALIDARG;
    if (!text) return CO_E_CLASSSTRING;
    const char16_t* p = text;
    GUID g{};
    uint32_t v = 0;
    bool ok = expect(p, u'{') && read_hex(p, 8, g.Data1) && expect(p, u'-');
    ok = ok && read_hex(p, 4, v) && expect(p, u'-');
    g.Data2 = uint16_t(v);
    ok = ok && read_hex(p, 4, v) && expect(p, u'-');
    g.Data3 = uint16_t(v);
    for (int i = 0; ok && i < 8; ++i) {
        // The last part is two bytes, a dash, then six bytes, so the dash is checked before byte
        // index 2.
        if (i == 2) ok = expect(p, u'-');
        ok = ok && read_hex(p, 2, v);
        g.Data4[i] = uint8_t(v);
    }
    // Requiring the terminator right after the closing brace rejects any trailing text.
    ok = ok && expect(p, u'}') && *p == 0;
    if (!ok) return CO_E_CLASSSTRING;
    *clsid = g;
    return S_OK;
}

extern "C" HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    HRESULT hr = CLSIDFromString(text, iid);
    // Same parser, but malformed text reports E_INVALIDARG.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

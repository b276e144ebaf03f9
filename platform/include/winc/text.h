// Wide text: BSTR, UTF-16 <-> UTF-8, code pages, comparison and ASCII case.
#pragma once

#include "winc/errors.h"
#include "winc/types.h"

#include <string>
#include <string_view>

// Every ANSI code page of this platform is UTF-8.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

#define LANG_NEUTRAL 0x00
#define SORT_DEFAULT 0x0
#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define NORM_IGNORECASE 0x00000001

#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3

extern "C" {

// A BSTR is preceded by its byte count (4 bytes) and followed by a zero
// char16_t; NULL is a valid empty text. Every allocator returns NULL when out
// of memory.
WINC_API BSTR SysAllocString(const OLECHAR* text);
// NULL text: `length` characters left for the caller to fill.
WINC_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Byte-counted (the count may be odd); NULL bytes: allocated, not copied.
WINC_API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byte_length);
// Replace *bstr with a copy of text (which may point into *bstr); FALSE, with
// *bstr unchanged, when out of memory.
WINC_API INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
// NULL text keeps the old characters that still fit.
WINC_API INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
WINC_API void SysFreeString(BSTR bstr);
WINC_API UINT SysStringLen(BSTR bstr);
WINC_API UINT SysStringByteLen(BSTR bstr);

// Sizes count in characters of the target; -1 means "NUL-terminated, the
// terminator included"; a target size of 0 asks for the size needed. 0 on error
// with the reason in GetLastError (ERROR_INSUFFICIENT_BUFFER,
// ERROR_NO_UNICODE_TRANSLATION, ERROR_INVALID_PARAMETER).
WINC_API int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source, int source_bytes,
                                 LPWSTR target, int target_chars);
WINC_API int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int source_chars,
                                 LPSTR target, int target_bytes, LPCSTR default_char,
                                 BOOL* used_default_char);

WINC_API int lstrlenW(LPCWSTR text);

// Ordinal comparison of UTF-16 units, whatever the locale; NULL equals "".
// NORM_IGNORECASE folds ASCII letters only. Returns VARCMP_LT/EQ/GT.
WINC_API HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);
}

namespace winc {

// Strict converters: a lone surrogate, malformed or overlong UTF-8, a surrogate
// encoded in UTF-8 and code points above U+10FFFF are errors. On error the
// result is empty and *ok (when given) is false.
WINC_API std::string utf16_to_utf8(std::u16string_view text, bool* ok = nullptr);
WINC_API std::u16string utf8_to_utf16(std::string_view text, bool* ok = nullptr);

// The classic-locale case mapping: only A-Z and a-z change, whatever the
// process locale says.
constexpr char16_t ascii_lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
constexpr char16_t ascii_upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline std::u16string ascii_lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) c = ascii_lower(c);
    return out;
}
inline std::u16string ascii_upper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) c = ascii_upper(c);
    return out;
}

} // namespace winc

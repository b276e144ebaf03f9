// Windows integer, character and handle types with their Windows widths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winc_detail {}

using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using DWORD_PTR = uintptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double;
using LCID = uint32_t;
using FLOAT = float;
using DOUBLE = double;

using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;
using BSTR = char16_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = uint8_t*;
using LPDWORD = uint32_t*;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using HANDLE = void*;
using HMODULE = struct winc_module*;
using HINSTANCE = HMODULE;
using HWND = struct winc_window*;
using HKEY = struct winc_hkey*;
using HGLOBAL = void*;

#ifndef TRUE
// Defined only when no earlier header has done so, so a second definition elsewhere does not clash
// with this one.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260
// All bits set: -1 is widened through intptr_t, so a 64-bit build gets 0xFFFFFFFFFFFFFFFF, which
// is distinct from a NULL handle.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define WINAPI
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define __stdcall
#define __cdecl
#define CALLBACK

// Pointers and integers both work because the value first goes through DWORD_PTR; for 0x12345678
// LOWORD gives 0x5678 and HIWORD gives 0x1234.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// Each half is cut to 16 bits before joining, so MAKELONG(0x5678, 0x1234) is 0x12345678 and a lo
// of -1 fills only the low half; the result is a signed LONG, so a hi of 0x8000 or more makes it
// negative.
#define MAKELONG(lo, hi) (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(lo))) | (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))

// Symbols of the platform layer are visible even when the including module
// builds with hidden visibility.
#define WINC_API __attribute__((visibility("default")))

// Structure layouts such as VARIANT and SAFEARRAY depend on these widths, so a change to an alias
// that breaks them stops the build here.
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(WCHAR) == 2 && sizeof(VARIANT_BOOL) == 2);

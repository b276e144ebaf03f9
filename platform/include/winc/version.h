// File version records: a VS_FIXEDFILEINFO kept in the ELF section
// ".winc_version" of a shared library, read from the file without loading it.
#pragma once

#include "winc/types.h"
#include "winc/last_error.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_UNKNOWN 0x00000000u
#define VFT_DLL 0x00000002u

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

extern "C" {

// `name` is a path, or a bare file name resolved as the loader does (a loaded
// module of that name first, then the default-directories search) without
// loading anything. The size of the version block; 0 with
// ERROR_FILE_NOT_FOUND (no such file), ERROR_BAD_EXE_FORMAT (not a
// little-endian ELF file, or a damaged one) or ERROR_RESOURCE_TYPE_NOT_FOUND
// (no version record). *handle, when given, is set to 0.
WINC_API DWORD GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle);

// Copies at most `size` bytes of the version block into `data`.
WINC_API BOOL GetFileVersionInfoW(LPCWSTR name, DWORD handle, DWORD size, LPVOID data);

// Only the root block u"\\" exists: it yields the VS_FIXEDFILEINFO at the
// start of the block when its signature is right.
WINC_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* value, UINT* length);

}

// Gives the library that contains it a version record; use it once per
// library, at namespace scope.
#define WINC_VERSION_RESOURCE(fmaj, fmin, f3, f4, pmaj, pmin, p3, p4)                                   \
    __attribute__((used, section(".winc_version"))) static const VS_FIXEDFILEINFO winc_version_record = { \
        VS_FFI_SIGNATURE,                                                                               \
        VS_FFI_STRUCVERSION,                                                                            \
        (DWORD(WORD(fmaj)) << 16) | DWORD(WORD(fmin)),                                                  \
        (DWORD(WORD(f3)) << 16) | DWORD(WORD(f4)),                                                      \
        (DWORD(WORD(pmaj)) << 16) | DWORD(WORD(pmin)),                                                  \
        (DWORD(WORD(p3)) << 16) | DWORD(WORD(p4)),                                                      \
        VS_FFI_FILEFLAGSMASK,                                                                           \
        0,                                                                                              \
        VOS_UNKNOWN,                                                                                    \
        VFT_DLL,                                                                                        \
        0,                                                                                              \
        0,                                                                                              \
        0}

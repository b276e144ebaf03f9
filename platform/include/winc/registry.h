// The registry, read-only, from .reg text files: one file per root in the
// folder WINC_REGISTRY_DIR (unset: ${XDG_CONFIG_HOME:-$HOME/.config}/winc),
// named HKEY_LOCAL_MACHINE.reg, HKEY_CURRENT_USER.reg and HKEY_CLASSES_ROOT.reg.
// A file only holds sections of its own root. A file is read again when its
// size or time stamp changes.
#pragma once

#include "winc/types.h"

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define WINC_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(v))))
#define HKEY_CLASSES_ROOT WINC_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER WINC_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE WINC_PREDEFINED_HKEY(0x80000002u)

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x00020019u
#define KEY_EXECUTE 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

extern "C" {

// Keys and value names compare ASCII case-insensitively. ERROR_FILE_NOT_FOUND
// for a missing key (*result is then NULL). The access mask is not checked:
// nothing can write anyway.
WINC_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);

// The data exactly as stored: no terminator is added and REG_EXPAND_SZ is not
// expanded. NULL data asks for the size. A buffer too small gives
// ERROR_MORE_DATA with the size needed in *size (and the type). A NULL or empty
// name is the key's default value. ERROR_FILE_NOT_FOUND for a missing value,
// or when the key disappeared from a re-read file.
WINC_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                  LPDWORD size);

WINC_API LSTATUS RegCloseKey(HKEY key);

}

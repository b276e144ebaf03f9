// HRESULT and Win32 error codes with their documented values.
#pragma once

#include "winc/types.h"

// The sign bit marks failure, so any negative value fails and S_FALSE (1) still counts as success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// The cast lets codes be written in their unsigned hex form while staying constexpr; 0x80004005u
// becomes the negative E_FAIL.
constexpr HRESULT winc_hr(uint32_t v) { return static_cast<HRESULT>(v); }

#define S_OK winc_hr(0x00000000u)
#define S_FALSE winc_hr(0x00000001u)
#define E_NOTIMPL winc_hr(0x80004001u)
#define E_NOINTERFACE winc_hr(0x80004002u)
#define E_POINTER winc_hr(0x80004003u)
#define E_ABORT winc_hr(0x80004004u)
#define E_FAIL winc_hr(0x80004005u)
#define E_UNEXPECTED winc_hr(0x8000FFFFu)
#define E_ACCESSDENIED winc_hr(0x80070005u)
#define E_HANDLE winc_hr(0x80070006u)
#define E_OUTOFMEMORY winc_hr(0x8007000Eu)
#define E_INVALIDARG winc_hr(0x80070057u)
#define RPC_E_CHANGED_MODE winc_hr(0x80010106u)
#define CO_E_NOTINITIALIZED winc_hr(0x800401F0u)
#define CO_E_CLASSSTRING winc_hr(0x800401F3u)
#define CO_E_DLLNOTFOUND winc_hr(0x800401F8u)
#define CO_E_ERRORINDLL winc_hr(0x800401F9u)
#define REGDB_E_CLASSNOTREG winc_hr(0x80040154u)
#define CLASS_E_NOAGGREGATION winc_hr(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE winc_hr(0x80040111u)
#define DISP_E_TYPEMISMATCH winc_hr(0x80020005u)
#define DISP_E_BADVARTYPE winc_hr(0x80020008u)
#define DISP_E_OVERFLOW winc_hr(0x8002000Au)
#define DISP_E_BADINDEX winc_hr(0x8002000Bu)
#define DISP_E_ARRAYISLOCKED winc_hr(0x8002000Du)

// These are plain Win32 codes, not HRESULTs; HRESULT_FROM_WIN32 turns them into HRESULTs.
#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_BAD_NETPATH 53u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_BAD_EXE_FORMAT 193u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_MORE_DATA 234u
#define ERROR_NO_UNICODE_TRANSLATION 1113u
#define ERROR_INVALID_THREAD_ID 1444u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u

#define FACILITY_WIN32 7
// Zero and values with the sign bit set pass through unchanged, so ERROR_SUCCESS gives S_OK. Other
// codes keep their low 16 bits and gain facility 7 and the failure bit: ERROR_INVALID_PARAMETER
// (87 = 0x57) gives 0x80070057, which is E_INVALIDARG, and ERROR_OUTOFMEMORY (14) gives
// E_OUTOFMEMORY.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code)
{
    return static_cast<int32_t>(code) <= 0
        ? static_cast<HRESULT>(code)
        : static_cast<HRESULT>((code & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

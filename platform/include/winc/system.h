// Environment, current directory, memory status, debug output and the console.
#pragma once

#include "winc/unknown.h"
#include "winc/last_error.h"

#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

struct MEMORYSTATUSEX {
    DWORD dwLength;  // the caller sets sizeof(MEMORYSTATUSEX)
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

extern "C" {

// The Windows buffer rules: the length without the terminator when the value
// fits in `size` characters; the size needed, terminator included, when it
// does not (the buffer is left untouched); 0 with ERROR_ENVVAR_NOT_FOUND when
// unset. An empty value also gives 0 (last error ERROR_SUCCESS), so it reads
// as unset. A value that is not UTF-8 gives 0 with ERROR_NO_UNICODE_TRANSLATION.
WINC_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
WINC_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A NULL value removes the variable.
WINC_API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
WINC_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
// "NAME=value"; an empty value removes the variable. 0 on success, -1 on
// failure. There is one environment on Linux, so these change the same block
// as SetEnvironmentVariable.
WINC_API int _wputenv(const char16_t* assignment);
// 0 or an errno value (EINVAL).
WINC_API int _wputenv_s(const char16_t* name, const char16_t* value);

// The same buffer rules as the environment; 0 with the last error set on failure.
WINC_API DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
WINC_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
WINC_API BOOL SetCurrentDirectoryW(LPCWSTR path);
WINC_API BOOL SetCurrentDirectoryA(LPCSTR path);

// FALSE with ERROR_INVALID_PARAMETER unless dwLength is sizeof(MEMORYSTATUSEX).
// The total physical memory can be replaced: winc/testing.h, or the
// environment variable WINC_TOTAL_PHYS_BYTES (a decimal byte count).
WINC_API BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

// Invisible without a debugger on Windows; here WINC_DEBUG_OUTPUT names the
// sink: a file path (appended to) or "stderr". Unset: the text is dropped.
WINC_API void OutputDebugStringA(LPCSTR text);
WINC_API void OutputDebugStringW(LPCWSTR text);

WINC_API HANDLE GetStdHandle(DWORD which);
// Nothing to flush without a console: TRUE for the standard input handle.
WINC_API BOOL FlushConsoleInputBuffer(HANDLE console_input);

} // extern "C"

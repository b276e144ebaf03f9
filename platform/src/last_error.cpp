/*
 * Keeps the Win32 last-error code per thread, starting at zero.
 */
#include "winc/last_error.h"

namespace {
thread_local DWORD last_error = 0;
}

extern "C" DWORD GetLastError() { return last_error; }

extern "C" void SetLastError(DWORD code) { last_error = code; }

// The calling thread's last-error value, shared by every module of the process.
#pragma once

#include "winc/types.h"

extern "C" {

// Per thread; every new thread starts at ERROR_SUCCESS.
WINC_API DWORD GetLastError();
WINC_API void SetLastError(DWORD code);

}

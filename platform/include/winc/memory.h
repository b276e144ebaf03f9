// The task allocator: blocks that any module of the process may free.
#pragma once

#include "winc/types.h"

extern "C" {

// NULL when out of memory (or when failure injection says so).
WINC_API LPVOID CoTaskMemAlloc(SIZE_T bytes);
// NULL block = allocate; bytes 0 = free and return NULL. On failure NULL comes
// back and the old block stays valid and owned by the caller.
WINC_API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
// NULL is fine.
WINC_API void CoTaskMemFree(LPVOID block);

// Zeroes the bytes in a way the compiler may not drop as a dead store, for
// secrets about to be freed. Returns the block.
WINC_API PVOID SecureZeroMemory(PVOID block, SIZE_T bytes);
}

// Test seams of the platform layer: failure injection and replaceable figures.
// Production code never calls these.
#pragma once

#include "winc/types.h"

extern "C" {

// ---- memory: allocation failure injection (CoTaskMem, BSTR, SAFEARRAY)
// Every CoTaskMem allocation (and so every BSTR, SAFEARRAY and vector block)
// counts. After n more successful allocations every later one fails, until the
// next call; -1 turns injection off. Each call restarts the count.
WINC_API void winc_fail_allocations_after(int n);
// Successful allocations since the last winc_fail_allocations_after call.
WINC_API int winc_allocation_count();
// 1 when the task allocator serves blocks itself, 0 when it leaves them all
// to malloc (WINC_TASK_HEAP=off, the sanitizer tree, valgrind).
WINC_API int winc_task_heap_in_use();

// ---- registry
// Drops the parsed registry files, so the next registry call reads them again
// even when a rewrite kept their size and time stamp.
WINC_API void winc_registry_reload();

// ---- system: debug-output sink, physical-memory figure, message boxes
// Takes OutputDebugString text (UTF-8, as passed) in place of the
// WINC_DEBUG_OUTPUT sink; NULL goes back to it.
WINC_API void winc_set_debug_sink(void (*sink)(const char* utf8, void* ctx), void* ctx);
// The figure GlobalMemoryStatusEx reports as total physical memory; 0 turns
// the override off (WINC_TOTAL_PHYS_BYTES, then the machine's figure).
WINC_API void winc_set_total_physical_memory(uint64_t bytes);
// Answers MessageBoxW in place of the default; NULL goes back to it.
typedef int (*winc_message_box_handler)(HWND owner, const char16_t* text, const char16_t* caption, UINT type,
                                        void* ctx);
WINC_API void winc_set_message_box_handler(winc_message_box_handler handler, void* ctx);

}

// Threads, critical sections, events and waits.
#pragma once

#include "winc/unknown.h"
#include "winc/last_error.h"

#include <pthread.h>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

// Recursive ownership, as on Windows: the owner may enter again and must
// leave as often as it entered.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" {

// The kernel thread id: non-zero and unique among the live threads.
WINC_API DWORD GetCurrentThreadId();
WINC_API DWORD GetCurrentProcessId();

// Milliseconds since an arbitrary start; the 32-bit form wraps after 49.7 days.
WINC_API DWORD GetTickCount();
WINC_API ULONGLONG GetTickCount64();

// INFINITE sleeps for good; 0 yields the processor.
WINC_API void Sleep(DWORD milliseconds);

// A stack size of 0 gives 64 MiB rather than the platform's 8 MiB, because R
// runs on such threads. _beginthread returns (uintptr_t)-1 on failure; its
// thread closes its own handle when it ends, so the value may be stale by
// the time the caller looks at it. _beginthreadex returns 0 on failure and
// CreateThread NULL; both handles are waitable (signalled when the thread
// ends) and closed with CloseHandle. Suspended creation is not supported.
WINC_API uintptr_t _beginthread(void (*start)(void*), unsigned stack_size, void* arg);
WINC_API uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start)(void*), void* arg,
                                  unsigned init_flags, unsigned* thread_id);
WINC_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                             LPVOID arg, DWORD creation_flags, LPDWORD thread_id);
WINC_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);

// The spin count is only a hint on Windows and is ignored here.
WINC_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
WINC_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count);
WINC_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
WINC_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
WINC_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
WINC_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Events are private to the process: a non-null name is refused with
// ERROR_INVALID_PARAMETER rather than silently creating an unshared event.
WINC_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manual_reset, BOOL initial_state, LPCWSTR name);
WINC_API BOOL SetEvent(HANDLE event);
WINC_API BOOL ResetEvent(HANDLE event);
WINC_API BOOL CloseHandle(HANDLE object);

// WAIT_OBJECT_0 + i, WAIT_TIMEOUT or WAIT_FAILED (with the last error set).
// A wait that takes an auto-reset event resets it; with wait_all every
// object is taken at once or none is.
WINC_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
WINC_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD milliseconds);

} // extern "C"

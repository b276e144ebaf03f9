// Shared libraries as Windows modules: loading with the Windows search rules,
// DLL directories, exports, module paths, pinning and the DllMain hook.
#pragma once

#include "winc/types.h"
#include "winc/last_error.h"

#include <cxxabi.h>

#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

// void(*)() converts to any function pointer type with reinterpret_cast and
// without -Wcast-function-type warnings.
using FARPROC = void (*)();
using DLL_DIRECTORY_COOKIE = void*;

extern "C" {

// Every library is opened RTLD_NOW | RTLD_LOCAL: its symbols stay private, as a
// DLL's do. A name containing '/' is loaded as that file (a relative one from
// the current folder). A bare name is searched:
//   1. a loaded module whose file name matches, ASCII case-insensitive;
//   2. with search flags: the executable's folder (APPLICATION_DIR), the
//      AddDllDirectory folders in the order added (USER_DIRS), then the
//      system search of ld.so (SYSTEM32); DEFAULT_DIRS means all three;
//   3. without search flags: the executable's folder, the system search, the
//      current folder, then the folders of PATH.
// Failure: NULL with ERROR_MOD_NOT_FOUND (no such file, or a dependency is
// missing), ERROR_BAD_EXE_FORMAT (the file is not a loadable library) or
// ERROR_PROC_NOT_FOUND (an undefined symbol). The file handle must be NULL.
WINC_API HMODULE LoadLibraryW(LPCWSTR name);
WINC_API HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
WINC_API HMODULE LoadLibraryA(LPCSTR name);

// The folder must be absolute; it need not exist. NULL with
// ERROR_INVALID_PARAMETER for an empty or relative path.
WINC_API DLL_DIRECTORY_COOKIE AddDllDirectory(LPCWSTR folder);
WINC_API BOOL RemoveDllDirectory(DLL_DIRECTORY_COOKIE cookie);

// Only the module's own exports count, not those of its dependencies.
// NULL with ERROR_PROC_NOT_FOUND; ordinals are not supported.
WINC_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Drops one reference taken by LoadLibrary*/GetModuleHandleExW; the library
// is closed when the last goes, unless it is pinned or used elsewhere. A
// module the process holds without winc's help (found by GetModuleHandleW)
// is left alone.
WINC_API BOOL FreeLibrary(HMODULE module);

// A loaded module by file name (ASCII case-insensitive) or full path; it is
// not loaded and no reference is counted. NULL names the executable.
WINC_API HMODULE GetModuleHandleW(LPCWSTR name);
WINC_API HMODULE GetModuleHandleA(LPCSTR name);

// PIN keeps the module mapped until the process ends, whatever FreeLibrary or
// dlclose do later; UNCHANGED_REFCOUNT takes no reference; otherwise one
// reference is taken. FROM_ADDRESS reads `name` as an address inside the module.
WINC_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);

// The module's absolute path (NULL: the executable). A path that does not fit
// is truncated to size - 1 characters and a terminator, the result is `size`
// and the last error ERROR_INSUFFICIENT_BUFFER.
WINC_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
WINC_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Linux has no per-thread notifications: always TRUE.
WINC_API BOOL DisableThreadLibraryCalls(HMODULE module);

// The module that contains `address` (NULL if none); no reference is taken.
WINC_API HMODULE winc_module_from_address(const void* address);

} // extern "C"

// Defined by the C runtime in every module; it names the module to the exit
// handler list. Declared as the compiler declares it itself for a static
// object's destructor (C++ linkage, the same symbol), so that both may meet
// in one translation unit.
extern void* __dso_handle __attribute__((visibility("hidden")));

// Runs `fn(self, DLL_PROCESS_ATTACH, nullptr)` when the library is loaded and
// `fn(self, DLL_PROCESS_DETACH, nullptr)` when it is unloaded or the process
// ends, self being the library's own module. Use it once per library.
// The attach runs after the static initialisers of the file that uses the
// macro and of the files linked before it. The detach is queued with the
// library's exit handlers at attach time, so it runs before the destructors of
// every static built before the attach (the library's own and libwinc's),
// both at dlclose and at process exit.
#define WINC_DLL_ENTRY(fn)                                                                          \
    namespace {                                                                                     \
    void winc_dll_entry_detach(void*)                                                               \
    {                                                                                               \
        (fn)(winc_module_from_address(reinterpret_cast<const void*>(&winc_dll_entry_detach)),      \
             DLL_PROCESS_DETACH, nullptr);                                                          \
    }                                                                                               \
    __attribute__((constructor)) void winc_dll_entry_attach()                                       \
    {                                                                                               \
        (fn)(winc_module_from_address(reinterpret_cast<const void*>(&winc_dll_entry_attach)),      \
             DLL_PROCESS_ATTACH, nullptr);                                                          \
        __cxxabiv1::__cxa_atexit(&winc_dll_entry_detach, nullptr, &__dso_handle);                  \
    }                                                                                               \
    }                                                                                               \
    static_assert(true)

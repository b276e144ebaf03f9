// The COM runtime: apartments, class objects (registered in the process or
// named by the registry) and the thread's error object.
#pragma once

#include "winc/unknown.h"

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define REGCLS_SINGLEUSE 0u
#define REGCLS_MULTIPLEUSE 1u
#define REGCLS_MULTI_SEPARATE 2u
#define REGCLS_SUSPENDED 4u
#define REGCLS_SURROGATE 8u

#ifndef CO_E_OBJNOTREG
#define CO_E_OBJNOTREG winc_hr(0x800401FBu)
#endif

using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID riid, LPVOID* object);

extern "C" {

// Per thread: the first call chooses the apartment (S_OK); a call for the same
// kind counts once more (S_FALSE); a call for the other kind fails with
// RPC_E_CHANGED_MODE and changes nothing. Every successful call is paired
// with a CoUninitialize.
WINC_API HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
WINC_API HRESULT CoInitialize(LPVOID reserved);
WINC_API void CoUninitialize();

// The class is looked up in the process table (CoRegisterClassObject), then
// in the registry: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, then the
// same under HKEY_CURRENT_USER\Software\Classes and
// HKEY_LOCAL_MACHINE\Software\Classes. The default value names the server
// library, which is loaded once for the process and asked through its
// DllGetClassObject. Only in-process servers exist: the other context bits
// are accepted and ignored. REGDB_E_CLASSNOTREG when no place knows the class.
// A thread outside any apartment gets CO_E_NOTINITIALIZED unless some thread
// of the process is in the multithreaded apartment.
WINC_API HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);
WINC_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID server_info, REFIID riid,
                                  LPVOID* object);

// The table is process-wide and needs no apartment, so test doubles can be
// registered from any thread. Every REGCLS flag behaves as MULTIPLEUSE. The
// most recent registration of a class wins until it is revoked.
WINC_API HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN object, DWORD context, DWORD flags,
                                       LPDWORD cookie);
WINC_API HRESULT CoRevokeClassObject(DWORD cookie);

// One object implementing ICreateErrorInfo and IErrorInfo.
WINC_API HRESULT CreateErrorInfo(ICreateErrorInfo** object);
// The thread's error object: SetErrorInfo replaces it (NULL empties it);
// GetErrorInfo hands it to the caller and empties the slot, S_FALSE with
// *object = NULL when there is none. Neither needs an apartment. The object is
// released when the thread ends.
WINC_API HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* object);
WINC_API HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** object);

// What an in-process server exports; the declaration gives every definition
// default visibility.
WINC_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object);

}

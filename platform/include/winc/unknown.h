// The standard COM interfaces every module shares.
#pragma once

#include "winc/errors.h"
#include "winc/guid.h"

// These expand to plain virtual declarations with no calling-convention keyword:
// STDMETHOD(Foo)(UINT) PURE becomes virtual HRESULT Foo(UINT) = 0.
#define STDMETHOD(name) virtual HRESULT name
#define STDMETHOD_(type, name) virtual type name
#define PURE = 0
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

// There is no virtual destructor, so an object's lifetime is handled through AddRef and Release,
// not delete.
struct IUnknown {
    WINC_IID("00000000-0000-0000-C000-000000000046");
    // The declaration order fixes the vtable slots, so QueryInterface, AddRef and Release must
    // stay first and in this order in every derived interface.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    WINC_IID("00000001-0000-0000-C000-000000000046");
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// Only the IUnknown part is used; the four slots keep the layout.
struct IDispatch : IUnknown {
    WINC_IID("00020400-0000-0000-C000-000000000046");
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, void** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, LONG* ids) = 0;
    virtual HRESULT Invoke(LONG id, REFIID riid, LCID lcid, WORD flags, void* params, void* result,
                           void* exception, UINT* arg_error) = 0;
};

// By COM convention, each Get method hands back a new BSTR that the caller frees with
// SysFreeString.
struct IErrorInfo : IUnknown {
    WINC_IID("1CF2B120-547D-101B-8E65-08002B2BD119");
    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
    virtual HRESULT GetHelpContext(DWORD* help_context) = 0;
};

struct ICreateErrorInfo : IUnknown {
    WINC_IID("22F03340-547D-101B-8E65-08002B2BD119");
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
    virtual HRESULT SetHelpContext(DWORD help_context) = 0;
};

// Each of these is a function call, not a constant object; it yields the IID declared with
// WINC_IID inside the interface.
#define IID_IUnknown (winc::iid_of<IUnknown>())
#define IID_IClassFactory (winc::iid_of<IClassFactory>())
#define IID_IDispatch (winc::iid_of<IDispatch>())
#define IID_IErrorInfo (winc::iid_of<IErrorInfo>())
#define IID_ICreateErrorInfo (winc::iid_of<ICreateErrorInfo>())

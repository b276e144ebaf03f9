// SAFEARRAY with its documented layout and the SafeArray* API.
#pragma once

#include "winc/errors.h"
#include "winc/guid.h"
#include "winc/types.h"
#include "winc/vartype.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// Bounds are kept in reverse order of declaration: rgsabound[0] is the last
// (slowest-varying) dimension, the one SafeArrayRedim changes. Elements are laid
// out with the first index varying fastest.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800
#define FADF_RESERVED 0xF008

extern "C" {

// Zeroed elements; NULL for an unsupported type, a bad shape or out of memory.
WINC_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
WINC_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG elements);
// Frees the elements (BSTRs, VARIANTs, interface references) and the array;
// DISP_E_ARRAYISLOCKED while locked. NULL is fine.
WINC_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);

WINC_API HRESULT SafeArrayAllocDescriptor(UINT dims, SAFEARRAY** out);
WINC_API HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT dims, SAFEARRAY** out);
WINC_API HRESULT SafeArrayAllocData(SAFEARRAY* psa);
WINC_API HRESULT SafeArrayDestroyData(SAFEARRAY* psa);
WINC_API HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa);

// Exact counting: every Lock (and AccessData) needs its Unlock (UnaccessData);
// one too many gives E_UNEXPECTED.
WINC_API HRESULT SafeArrayLock(SAFEARRAY* psa);
WINC_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
WINC_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
WINC_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// Changes the last dimension (rgsabound[0]); new elements are zeroed and
// dropped ones freed. DISP_E_ARRAYISLOCKED while locked.
WINC_API HRESULT SafeArrayRedim(SAFEARRAY* psa, const SAFEARRAYBOUND* new_bound);

WINC_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
WINC_API HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* iid);
WINC_API HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID iid);
WINC_API UINT SafeArrayGetDim(SAFEARRAY* psa);
WINC_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// dim counts from 1 (the first declared dimension); DISP_E_BADINDEX outside.
WINC_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* lower_bound);
WINC_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* upper_bound);

// indices[0] is the first declared dimension. GetElement copies out (BSTR copy,
// VariantCopy, AddRef). PutElement copies in and frees the old element; for
// VT_BSTR, VT_UNKNOWN and VT_DISPATCH `value` is the BSTR or interface pointer
// itself, for every other type a pointer to the value.
WINC_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* value);
WINC_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* value);
WINC_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** element);

// Deep copy; a NULL source gives a NULL copy.
WINC_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
}

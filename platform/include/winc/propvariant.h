// PROPVARIANT: the VARIANT header with counted vectors and plain C strings.
// Every block it owns (strings, vectors) comes from the task allocator.
#pragma once

#include "winc/variant.h"

#include <cstring>

struct PROPVARIANT;

// Counted vectors of VT_VECTOR | X.
struct CAC { ULONG cElems; CHAR* pElems; };
struct CAUB { ULONG cElems; UCHAR* pElems; };
struct CAI { ULONG cElems; SHORT* pElems; };
struct CAUI { ULONG cElems; USHORT* pElems; };
struct CAL { ULONG cElems; LONG* pElems; };
struct CAUL { ULONG cElems; ULONG* pElems; };
struct CAH { ULONG cElems; LONGLONG* pElems; };
struct CAUH { ULONG cElems; ULONGLONG* pElems; };
struct CAFLT { ULONG cElems; FLOAT* pElems; };
struct CADBL { ULONG cElems; DOUBLE* pElems; };
struct CABOOL { ULONG cElems; VARIANT_BOOL* pElems; };
struct CASCODE { ULONG cElems; SCODE* pElems; };
struct CACY { ULONG cElems; CY* pElems; };
struct CADATE { ULONG cElems; DATE* pElems; };
struct CABSTR { ULONG cElems; BSTR* pElems; };
struct CALPSTR { ULONG cElems; LPSTR* pElems; };
struct CALPWSTR { ULONG cElems; LPWSTR* pElems; };
struct CAPROPVARIANT { ULONG cElems; PROPVARIANT* pElems; };

struct PROPVARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                CHAR cVal;
                UCHAR bVal;
                SHORT iVal;
                USHORT uiVal;
                LONG lVal;
                ULONG ulVal;
                INT intVal;
                UINT uintVal;
                LONGLONG hVal; // VT_I8
                ULONGLONG uhVal; // VT_UI8
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                CLSID* puuid;
                BSTR bstrVal;
                LPSTR pszVal;
                LPWSTR pwszVal; // char16_t on this platform
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                CAC cac;
                CAUB caub;
                CAI cai;
                CAUI caui;
                CAL cal;
                CAUL caul;
                CAH cah;
                CAUH cauh;
                CAFLT caflt;
                CADBL cadbl;
                CABOOL cabool;
                CASCODE cascode;
                CACY cacy;
                CADATE cadate;
                CABSTR cabstr;
                CALPSTR calpstr;
                CALPWSTR calpwstr;
                CAPROPVARIANT capropvar;
                CHAR* pcVal;
                UCHAR* pbVal;
                SHORT* piVal;
                USHORT* puiVal;
                LONG* plVal;
                ULONG* pulVal;
                INT* pintVal;
                UINT* puintVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                PROPVARIANT* pvarVal;
                PVOID byref;
            };
        };
        DECIMAL decVal;
    };
};
static_assert(sizeof(PROPVARIANT) == (sizeof(void*) == 8 ? 24 : 16));
static_assert(offsetof(PROPVARIANT, lVal) == 8);

using LPPROPVARIANT = PROPVARIANT*;
using REFPROPVARIANT = const PROPVARIANT&;

inline void PropVariantInit(PROPVARIANT* pv) { std::memset(pv, 0, sizeof *pv); }

extern "C" {

// Frees everything the value owns, recursively (strings, vectors and their
// elements, nested PROPVARIANTs, arrays, interface references) and leaves it
// all zero (VT_EMPTY). By-reference values are not touched. An unknown type
// gives DISP_E_BADVARTYPE and the value stays as it was.
WINC_API HRESULT PropVariantClear(PROPVARIANT* pv);
// Deep copy into dst, whose old contents are overwritten, not freed. On
// failure dst is VT_EMPTY.
WINC_API HRESULT PropVariantCopy(PROPVARIANT* dst, const PROPVARIANT* src);
}

#pragma once
// Automation texts and values: BSTR (a counted UTF-16 text owned by the platform's allocator)
// and VARIANT (a tagged value that owns what it holds).
#include "platform/com.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// Points at the first character; the byte length is stored in the four bytes before it and a
// zero follows the last character. A null BSTR is the empty text.
using BSTR = OLECHAR*;

using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using DOUBLE = double;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008u)
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// A copy of a zero-terminated text; null for a null text or when memory runs out.
PLATFORM_API BSTR SysAllocString(LPCOLESTR text);
// `length` characters copied from `text` (uninitialised but terminated when `text` is null).
PLATFORM_API BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// Replaces *bstr by a copy of `text`; FALSE (and *bstr unchanged) when memory runs out.
PLATFORM_API INT SysReAllocString(BSTR* bstr, LPCOLESTR text);
PLATFORM_API void SysFreeString(BSTR bstr);
PLATFORM_API UINT SysStringLen(BSTR bstr);
PLATFORM_API UINT SysStringByteLen(BSTR bstr);

PLATFORM_API void VariantInit(VARIANTARG* variant);
// Frees what the variant owns (a BSTR, a counted interface) and leaves it VT_EMPTY.
PLATFORM_API HRESULT VariantClear(VARIANTARG* variant);
// Clears `destination`, then copies `source` deeply (a new BSTR, an added reference).
PLATFORM_API HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);

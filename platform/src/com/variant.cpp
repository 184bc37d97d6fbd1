/*
 * Clears and copies variants according to their type tag. Strings are duplicated, interface
 * pointers are counted, and a short list of plain types is copied bit by bit; other tags are
 * refused without touching the variant.
 */
#include "platform/oleauto.h"

#include <cstring>

namespace {

// The types whose value lives in the variant itself: nothing to copy or free.
bool holds_plain_value(VARTYPE type) {
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R8:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

} // namespace

void VariantInit(VARIANTARG* variant) {
    if (!variant)
        return;
    std::memset(variant, 0, sizeof *variant);
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* variant) {
    if (!variant)
        return E_INVALIDARG;
    switch (variant->vt) {
    case VT_BSTR:
        SysFreeString(variant->bstrVal);
        break;
    case VT_UNKNOWN:
        if (variant->punkVal)
            variant->punkVal->Release();
        break;
    default:
        if (!holds_plain_value(variant->vt))
            return DISP_E_BADVARTYPE;
    }
    // Resetting to VT_EMPTY makes a second clear harmless, since the released pointer is gone.
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    if (!destination || !source)
        return E_INVALIDARG;
    if (destination == source)
        return S_OK;
    // This bitwise copy still shares the source's pointer; the cases below give it a string or
    // reference of its own.
    VARIANT copy = *source;
    switch (source->vt) {
    case VT_BSTR:
        if (source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        }
        break;
    case VT_UNKNOWN:
        if (source->punkVal)
            source->punkVal->AddRef();
        break;
    default:
        if (!holds_plain_value(source->vt))
            return DISP_E_BADVARTYPE;
    }
    // The new value is complete before the old one is released, so a failed allocation leaves the
    // destination as it was.
    HRESULT hr = VariantClear(destination);
    if (FAILED(hr)) {
        // The destination could not be cleared, so the string or reference taken above is given
        // back.
        VariantClear(&copy);
        return hr;
    }
    *destination = copy;
    return S_OK;
}

// The shared brushes and pens every program may use without making its own.
#include "gdi_objects.h"

#include "platform/errors.h"
#include "platform/gdi.h"

using namespace platform::gdi;

namespace {

// The cases that build their own object keep it in a function-local static, so it is made at the
// first request and later requests get the same handle back.
std::shared_ptr<GdiObject> stock_object(int index) {
    auto brush = [](COLORREF colour) {
        auto object = std::make_shared<BrushObject>(colour);
        object->stock = true;
        insert_object(object);
        return std::shared_ptr<GdiObject>(object);
    };
    auto pen = [](int style, COLORREF colour) {
        auto object = std::make_shared<PenObject>(style, 1, colour);
        object->stock = true;
        insert_object(object);
        return std::shared_ptr<GdiObject>(object);
    };
    switch (index) {
    case WHITE_BRUSH:
        return stock_white_brush();
    case LTGRAY_BRUSH: {
        static auto o = brush(RGB(192, 192, 192));
        return o;
    }
    case GRAY_BRUSH: {
        static auto o = brush(RGB(128, 128, 128));
        return o;
    }
    case DKGRAY_BRUSH: {
        static auto o = brush(RGB(64, 64, 64));
        return o;
    }
    case BLACK_BRUSH: {
        static auto o = brush(RGB(0, 0, 0));
        return o;
    }
    case WHITE_PEN: {
        static auto o = pen(PS_SOLID, RGB(255, 255, 255));
        return o;
    }
    case BLACK_PEN:
        return stock_black_pen();
    case SYSTEM_FONT:
        return stock_font();
    case NULL_PEN: {
        // A PS_NULL pen draws nothing, so the black given here never shows.
        static auto o = pen(PS_NULL, RGB(0, 0, 0));
        return o;
    }
    default:
        return nullptr;
    }
}

} // namespace

HGDIOBJ GetStockObject(int index) {
    // This pointer ends with the call, yet the handle returned below stays valid for the objects
    // made above, because their statics hold on to them.
    std::shared_ptr<GdiObject> object = stock_object(index);
    // An index the switch does not list arrives here as null, and the caller sees a null handle
    // with ERROR_INVALID_PARAMETER.
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HGDIOBJ>(object->handle);
}

HICON LoadIconW(HINSTANCE, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

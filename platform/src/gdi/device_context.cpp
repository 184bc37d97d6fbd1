// Device contexts: memory DCs, the window engine's surface DCs, selections and DC state.
#include "display.h"
#include "gdi_objects.h"
#include "platform/gdi.h"

namespace platform::gdi {
namespace {

// Sets the error itself, so callers only need to return their own failure value.
std::shared_ptr<DeviceContext> find_dc(HDC handle) {
    auto dc = lookup_as<DeviceContext>(handle);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Swaps a selected object; caller holds gdi_mutex(). Returns the previous one's handle.
HGDIOBJ swap_selection(std::shared_ptr<GdiObject>& slot, std::shared_ptr<GdiObject> object) {
    // The new object is counted before the old one is released, so selecting the same object again
    // ends with its count unchanged. An empty slot gives a null result with no error set.
    std::shared_ptr<GdiObject> previous = std::move(slot);
    object->selections++;
    slot = std::move(object);
    if (previous) {
        previous->selections--;
        return previous->handle;
    }
    return nullptr;
}

} // namespace

HDC create_surface_dc(std::shared_ptr<Surface> surface, POINT origin, const RECT* visible) {
    if (!surface)
        return nullptr;
    return make_dc(std::move(surface), origin, visible);
}

HDC create_screen_dc() {
    static std::mutex lock;
    // One surface is shared by the screen DCs. A resize acts on that same surface, so DCs already
    // open see it; after a depth change they keep the old surface alive through their own
    // reference while new DCs get the new one. A failed resize drops it, so the next call starts
    // afresh.
    static std::shared_ptr<Surface> screen;
    DisplayMode mode = display_mode();
    std::shared_ptr<Surface> surface;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A changed depth needs a new surface; a changed size only a resize.
        if (!screen || screen->bits_per_pixel() != mode.depth)
            screen = Surface::create_screen_format(mode.width, mode.height);
        else if (!screen->resize(mode.width, mode.height))
            screen = nullptr;
        // The local reference keeps the surface alive once the lock is gone, even if another
        // thread replaces `screen`.
        surface = screen;
    }
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return make_dc(std::move(surface), {0, 0}, nullptr);
}

bool release_surface_dc(HDC dc) {
    return destroy_dc(dc, false);
}

std::shared_ptr<Surface> surface_of_dc(HDC handle) {
    auto dc = lookup_as<DeviceContext>(handle);
    // Unlike find_dc(), this leaves the last error alone for an unknown handle.
    if (!dc)
        return nullptr;
    // SelectObject() changes the bitmap slot under this same mutex. A selected bitmap comes first;
    // a window or screen DC holds none and answers with its own surface.
    std::lock_guard<std::mutex> guard(gdi_mutex());
    return dc->bitmap ? dc->bitmap->surface : dc->surface;
}

} // namespace platform::gdi

using namespace platform::gdi;

// A null DC is accepted. A given one is only checked, and nothing of its state is carried over to
// the new DC.
HDC CreateCompatibleDC(HDC dc) {
    if (dc && !find_dc(dc))
        return nullptr;
    return make_dc(nullptr, {0, 0}, nullptr);
}

BOOL DeleteDC(HDC dc) {
    // Window and screen DCs end with ReleaseDC or EndPaint.
    return destroy_dc(dc, true) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object_handle) {
    auto dc = find_dc(handle);
    if (!dc)
        return nullptr;
    // Holds a region beyond the locked block, so that SelectClipRgn() runs after the mutex is
    // released while the object stays alive.
    std::shared_ptr<RegionObject> region;
    {
        std::lock_guard<std::mutex> guard(gdi_mutex());
        // gdi_mutex() is a plain std::mutex, which one thread must not lock twice, so the lookup
        // here is the one for callers that already hold it.
        auto object = lookup_object_locked(object_handle);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        switch (object->kind()) {
        case ObjectKind::Bitmap: {
            // Selecting a bitmap again into the DC that already holds it is allowed, though its
            // count is above zero.
            auto bitmap = std::static_pointer_cast<BitmapObject>(object);
            // One DC at a time holds a bitmap (the stock bitmap excepted); window DCs hold none.
            if (!dc->memory || (bitmap->selections > 0 && !bitmap->stock && dc->bitmap != bitmap)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            // swap_selection() needs a slot of the base type, so the typed pointer is moved out
            // and the new one cast back. The DC has no bitmap in between, which the held lock
            // hides from others that take it.
            std::shared_ptr<GdiObject> slot = std::move(dc->bitmap);
            HGDIOBJ previous = swap_selection(slot, bitmap);
            dc->bitmap = std::static_pointer_cast<BitmapObject>(slot);
            return previous;
        }
        // Brushes, pens and fonts may be selected into several DCs at once, so their counts are
        // not checked here.
        case ObjectKind::Brush:
            return swap_selection(dc->brush, object);
        case ObjectKind::Pen:
            return swap_selection(dc->pen, object);
        case ObjectKind::Font:
            return swap_selection(dc->font, object);
        case ObjectKind::Region:
            region = std::static_pointer_cast<RegionObject>(object);
            break;
        case ObjectKind::DeviceContext:
        case ObjectKind::Icon:
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    // Selecting a region sets the clip and answers the region's type.
    return reinterpret_cast<HGDIOBJ>(
        static_cast<std::intptr_t>(SelectClipRgn(handle, static_cast<HRGN>(region->handle))));
}

BOOL DeleteObject(HGDIOBJ handle) {
    // The checks and the removal share one lock, so SelectObject() cannot select the object in
    // between.
    std::lock_guard<std::mutex> guard(gdi_mutex());
    auto object = lookup_object_locked(handle);
    if (!object || object->kind() == ObjectKind::DeviceContext ||
        object->kind() == ObjectKind::Icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a stock object, such as the default font, reports success and leaves it in place.
    if (object->stock)
        return TRUE;
    // An object in use must first be replaced in each DC that holds it, which is why callers keep
    // the handle SelectObject() returned and select it back.
    if (object->selections > 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return remove_object_locked(handle) ? TRUE : FALSE;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    auto dc = find_dc(handle);
    if (!dc)
        return nullptr;
    std::lock_guard<std::mutex> guard(gdi_mutex());
    // A bare pointer is enough while the lock is held. An empty slot gives null without an error,
    // unlike an unknown type.
    GdiObject* object = nullptr;
    switch (type) {
    case OBJ_PEN:
        object = dc->pen.get();
        break;
    case OBJ_BRUSH:
        object = dc->brush.get();
        break;
    case OBJ_FONT:
        object = dc->font.get();
        break;
    case OBJ_BITMAP:
        object = dc->bitmap.get();
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return object ? object->handle : nullptr;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    auto dc = find_dc(handle);
    if (!dc)
        return CLR_INVALID;
    // After the swap the parameter holds the old colour, which is the return value.
    std::swap(dc->text_colour, colour);
    return colour;
}

COLORREF GetTextColor(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? dc->text_colour : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    auto dc = find_dc(handle);
    if (!dc)
        return CLR_INVALID;
    std::swap(dc->bk_colour, colour);
    return colour;
}

COLORREF GetBkColor(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? dc->bk_colour : CLR_INVALID;
}

// Zero can stand for failure because TRANSPARENT is 1 and OPAQUE is 2. A refused mode leaves the
// DC unchanged.
int SetBkMode(HDC handle, int mode) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::swap(dc->bk_mode, mode);
    return mode;
}

int GetBkMode(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? dc->bk_mode : 0;
}

// The DC is only checked; the answers describe the display, even for a memory DC holding a bitmap
// of another depth. An index not handled here gives 0 and sets no error.
int GetDeviceCaps(HDC handle, int index) {
    if (!find_dc(handle))
        return 0;
    DisplayMode mode = display_mode();
    switch (index) {
    case HORZRES:
        return mode.width;
    case VERTRES:
        return mode.height;
    case BITSPIXEL:
        return mode.depth;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return mode.dpi;
    case HORZSIZE: // millimetres
        // An inch is 25.4 mm, kept in whole numbers as 254 / 10. At 96 dpi, 240 pixels give 60960
        // / 960 = 63, with the fraction dropped.
        return int(mode.width * 254L / (mode.dpi * 10L));
    case VERTSIZE:
        return int(mode.height * 254L / (mode.dpi * 10L));
    default:
        return 0;
    }
}

#pragma once
// The drawing objects and their handle table. A handle is 0x40000000 | generation << 20 | slot + 1:
// below 2^31, apart from kernel handles, and stale once its object is deleted.
#include "platform/gdi_text.h"
#include "platform/gdi_types.h"
#include "surface.h"

#include <memory>
#include <mutex>
#include <optional>

namespace platform::gdi {

enum class ObjectKind { Bitmap, Brush, Pen, Font, Region, DeviceContext, Icon };

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual ObjectKind kind() const = 0;

    void* handle = nullptr;
    bool stock = false; // never deleted
    int selections = 0; // DCs holding it; guarded by gdi_mutex()
};

class BitmapObject : public GdiObject {
public:
    explicit BitmapObject(std::shared_ptr<Surface> s, bool dib) : surface(std::move(s)), dib(dib) {}
    ObjectKind kind() const override { return ObjectKind::Bitmap; }

    std::shared_ptr<Surface> surface;
    bool dib; // a DIB section: its pixels are handed out
};

class BrushObject : public GdiObject {
public:
    explicit BrushObject(COLORREF c) : colour(c) {}
    ObjectKind kind() const override { return ObjectKind::Brush; }
    COLORREF colour;
};

class PenObject : public GdiObject {
public:
    PenObject(int s, int w, COLORREF c) : style(s), width(w), colour(c) {}
    ObjectKind kind() const override { return ObjectKind::Pen; }
    int style;
    int width;
    COLORREF colour;
};

// An icon: its pixels with their opacity, 0xAARRGGBB, rows top-down.
class IconObject : public GdiObject {
public:
    IconObject(int w, int h, std::vector<std::uint32_t> p)
        : width(w), height(h), pixels(std::move(p)) {}
    ObjectKind kind() const override { return ObjectKind::Icon; }
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

class RegionObject : public GdiObject {
public:
    explicit RegionObject(const RECT& r) : rect(r) {}
    ObjectKind kind() const override { return ObjectKind::Region; }
    RECT rect;
};

// Fonts are made by the text part of the drawing code; selection only needs the kind.
class FontObject : public GdiObject {
public:
    ObjectKind kind() const override { return ObjectKind::Font; }
    // The description the font was made from, as GetObjectW reports it.
    virtual const LOGFONTW& description() const = 0;
};

class DeviceContext : public GdiObject {
public:
    ObjectKind kind() const override { return ObjectKind::DeviceContext; }
    // The surface drawn on: the selected bitmap's for a memory DC.
    Surface* target() const { return bitmap ? bitmap->surface.get() : surface.get(); }
    // The area drawing may touch, in surface coordinates (empty when nothing may be drawn).
    RECT device_clip() const;

    bool memory = false;
    std::shared_ptr<Surface> surface;     // window and screen DCs
    std::shared_ptr<BitmapObject> bitmap; // memory DCs
    std::shared_ptr<GdiObject> brush;
    std::shared_ptr<GdiObject> pen;
    std::shared_ptr<GdiObject> font;
    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF bk_colour = RGB(255, 255, 255);
    int bk_mode = 2; // OPAQUE
    POINT position{0, 0};
    POINT origin{0, 0};          // logical (0, 0) in the surface
    std::optional<RECT> visible; // surface coordinates: the window's part of the surface
    std::optional<RECT> clip;    // logical coordinates: the selected clip region
};

// Guards the table and every DC's selections.
std::mutex& gdi_mutex();

// Both take gdi_mutex() themselves.
void* insert_object(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> lookup_object(const void* handle);
template <class T>
std::shared_ptr<T> lookup_as(const void* handle) {
    return std::dynamic_pointer_cast<T>(lookup_object(handle));
}
// Removes the handle; caller holds gdi_mutex().
bool remove_object_locked(const void* handle);
std::shared_ptr<GdiObject> lookup_object_locked(const void* handle);

// Stock objects every new DC starts with.
std::shared_ptr<GdiObject> stock_white_brush();
std::shared_ptr<GdiObject> stock_black_pen();
std::shared_ptr<BitmapObject> stock_bitmap();
// The system font: selected in every new DC, so that selecting a font hands it back to restore.
std::shared_ptr<GdiObject> stock_font();

// Makes a DC over a surface (window and screen DCs) or a memory DC holding the stock bitmap.
HDC make_dc(std::shared_ptr<Surface> surface, POINT origin, const RECT* visible);
// Drops a DC's selections and its handle.
bool destroy_dc(HDC dc, bool memory);

// Rectangle helpers; right and bottom exclusive.
RECT intersect(const RECT& a, const RECT& b);
// A rectangle moved by an offset, its edges held within +-2^30 so no sum can overflow.
RECT offset_rect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 POINT offset);
inline bool is_empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace platform::gdi

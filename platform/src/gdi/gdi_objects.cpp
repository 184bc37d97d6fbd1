/*
 * Keeps the GDI objects in one handle table and builds and takes down the device contexts that
 * share them. insert_object gives an object its tagged handle, and lookups strip the tag and
 * return shared ownership, so an object can outlive its handle. make_dc counts a selection on each
 * object it puts in a DC, and destroy_dc takes the counts back. The table and the counts are
 * guarded by gdi_mutex(), which is not recursive: the functions ending in _locked expect it held,
 * while insert_object and lookup_object take it themselves.
 */
#include "gdi_objects.h"

#include "../kernel/handle_slots.h"

#include "platform/errors.h"
#include "platform/gdi_test_hooks.h"

#include <algorithm>

namespace platform::gdi {
namespace {

constexpr std::uintptr_t kTag = std::uintptr_t(1) << 30;

using Table = HandleSlots<GdiObject, 20, 10>; // below the tag

Table& table() {
    static Table* t = new Table; // outlives static destructors that may still delete objects
    return *t;
}

// The table's own value of a GDI handle, or 0 for a value that is not one.
std::uintptr_t untagged(const void* handle) {
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    // 0x40000001 yields 1. Null, a value without the tag bit and a value of 2^31 or more yield 0,
    // which names no slot because handles count slots from one.
    if (value >= (std::uintptr_t(1) << 31) || !(value & kTag))
        return 0;
    return value & ~kTag;
}

template <class T, class... Args>
std::shared_ptr<T> make_stock(Args&&... args) {
    // The stock mark is set before the object gets its handle, so no lookup can find it unmarked.
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->stock = true;
    insert_object(object);
    return object;
}

} // namespace

std::mutex& gdi_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

void* insert_object(std::shared_ptr<GdiObject> object) {
    std::lock_guard<std::mutex> guard(gdi_mutex());
    // The reference is taken before the move empties the pointer. It is used again only after a
    // successful insert, when the table keeps the object alive.
    GdiObject& held = *object;
    std::uintptr_t value = table().insert(std::move(object), kTag);
    if (value == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    held.handle = reinterpret_cast<void*>(value);
    return held.handle;
}

std::shared_ptr<GdiObject> lookup_object_locked(const void* handle) {
    const auto* object = table().find(untagged(handle));
    return object ? *object : nullptr;
}

// The pointer is copied under the lock, so the caller's object stays alive even if another thread
// removes the handle right afterwards.
std::shared_ptr<GdiObject> lookup_object(const void* handle) {
    std::lock_guard<std::mutex> guard(gdi_mutex());
    return lookup_object_locked(handle);
}

// Returns false for a handle that is not in the table. Neither stock nor selections is looked at,
// so a caller to whom they matter has to check them first.
bool remove_object_locked(const void* handle) {
    // The object itself may live on in a DC or a caller's reference; only the handle dies.
    return table().remove(untagged(handle)) != nullptr;
}

// Made on the first call and shared from then on, so its selections add up over the DCs holding
// it.
std::shared_ptr<GdiObject> stock_white_brush() {
    static std::shared_ptr<GdiObject> brush = make_stock<BrushObject>(RGB(255, 255, 255));
    return brush;
}

std::shared_ptr<GdiObject> stock_black_pen() {
    static std::shared_ptr<GdiObject> pen = make_stock<PenObject>(0, 1, RGB(0, 0, 0));
    return pen;
}

// A single monochrome pixel, which gives a new memory DC a target before another bitmap is
// selected.
std::shared_ptr<BitmapObject> stock_bitmap() {
    static std::shared_ptr<BitmapObject> bitmap =
        make_stock<BitmapObject>(Surface::create_mono(1, 1), false);
    return bitmap;
}

HDC make_dc(std::shared_ptr<Surface> surface, POINT origin, const RECT* visible) {
    auto dc = std::make_shared<DeviceContext>();
    // Stock objects are made before taking the lock: they insert themselves.
    auto brush = stock_white_brush();
    auto pen = stock_black_pen();
    auto font = stock_font();
    std::shared_ptr<BitmapObject> bitmap;
    if (!surface)
        bitmap = stock_bitmap();
    {
        std::lock_guard<std::mutex> guard(gdi_mutex());
        // A null surface is what makes this a memory DC; it has to be tested before the next line
        // moves the pointer away.
        dc->memory = !surface;
        dc->surface = std::move(surface);
        dc->bitmap = std::move(bitmap);
        dc->brush = std::move(brush);
        dc->pen = std::move(pen);
        dc->font = std::move(font);
        dc->origin = origin;
        if (visible)
            dc->visible = *visible;
        dc->brush->selections++;
        dc->pen->selections++;
        dc->font->selections++;
        if (dc->bitmap)
            dc->bitmap->selections++;
    }
    // insert_object takes gdi_mutex() itself, so the guarded block has to end before this call.
    return static_cast<HDC>(insert_object(dc));
}

bool destroy_dc(HDC handle, bool memory) {
    std::lock_guard<std::mutex> guard(gdi_mutex());
    auto dc = std::dynamic_pointer_cast<DeviceContext>(lookup_object_locked(handle));
    // The caller states which kind of DC it means to destroy; a DC of the other kind is refused
    // like an unknown handle.
    if (!dc || dc->memory != memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The counts go down while the pointers still lead to the objects. The resets then let go of
    // them at once, even if another caller still holds the DC.
    for (GdiObject* held : {static_cast<GdiObject*>(dc->bitmap.get()), dc->brush.get(),
                            dc->pen.get(), dc->font.get()})
        if (held)
            held->selections--;
    dc->bitmap.reset();
    dc->brush.reset();
    dc->pen.reset();
    dc->font.reset();
    return remove_object_locked(handle);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet would give negative sizes. Spans 0 to 10 and 20 to 30 give left
    // 20 and right 10, which becomes 20 to 20.
    if (is_empty(r))
        r = {r.left, r.top, r.left, r.top};
    return r;
}

RECT offset_rect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                 POINT offset) {
    // The sums are made in 64 bits and then held: a right edge of 2147483647 moved by 10 ends at
    // 1073741824.
    auto held = [](std::int64_t v) {
        constexpr std::int64_t limit = std::int64_t(1) << 30;
        return LONG(v < -limit ? -limit : v > limit ? limit : v);
    };
    return {held(left + offset.x), held(top + offset.y), held(right + offset.x),
            held(bottom + offset.y)};
}

// Narrows the surface's bounds by the visible part, then by the clip moved to surface coordinates.
// With visible {10, 20, 110, 120}, origin (10, 20) and clip {0, 0, 50, 50}, a 240x320 surface
// gives {10, 20, 60, 70}.
RECT DeviceContext::device_clip() const {
    Surface* s = target();
    if (!s)
        return {0, 0, 0, 0};
    RECT r{0, 0, s->width(), s->height()};
    if (visible)
        r = intersect(r, *visible);
    if (clip) {
        r = intersect(r, offset_rect(clip->left, clip->top, clip->right, clip->bottom, origin));
    }
    return r;
}

} // namespace platform::gdi

// Counts handles in the table, stock objects included once they are made. An object kept only by a
// DC after its handle was removed is not counted.
UINT PlatformTest_LiveGdiObjects() {
    std::lock_guard<std::mutex> guard(platform::gdi::gdi_mutex());
    UINT count = 0;
    platform::gdi::table().for_each([&count](const auto&) { ++count; });
    return count;
}

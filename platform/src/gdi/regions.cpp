// Rectangle regions and the clip rectangle of a DC.
#include "gdi_objects.h"
#include "platform/gdi.h"

using namespace platform::gdi;

namespace {

// The type of the DC's effective clip, and its box in logical coordinates.
int clip_type(const DeviceContext& dc, RECT* box) {
    // The clip comes in surface coordinates, and subtracting the origin makes it logical: {10, 20,
    // 60, 70} with origin (10, 20) becomes {0, 0, 50, 50}. The box is filled in even when the clip
    // is empty.
    RECT r = dc.device_clip();
    if (box)
        *box = {r.left - dc.origin.x, r.top - dc.origin.y, r.right - dc.origin.x,
                r.bottom - dc.origin.y};
    return is_empty(r) ? NULLREGION : SIMPLEREGION;
}

// Sorts the edges so that corners may come in either order; equal edges stay as they are and leave
// an empty rectangle.
RECT normalised(int left, int top, int right, int bottom) {
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return {left, top, right, bottom};
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return static_cast<HRGN>(
        insert_object(std::make_shared<RegionObject>(normalised(left, top, right, bottom))));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int SelectClipRgn(HDC handle, HRGN region_handle) {
    auto dc = lookup_as<DeviceContext>(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // A null region is a request to drop the clip, not an error; the surface and the visible part
    // still limit drawing.
    if (!region_handle) {
        dc->clip.reset();
        return clip_type(*dc, nullptr);
    }
    // Only the region's rectangle is copied into the DC, so the region can be deleted afterwards
    // without changing the clip.
    auto region = lookup_as<RegionObject>(region_handle);
    if (!region) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // Region coordinates are device units relative to the DC's origin.
    dc->clip = region->rect;
    return clip_type(*dc, nullptr);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    auto dc = lookup_as<DeviceContext>(handle);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    RECT rect = normalised(left, top, right, bottom);
    // Without a clip the rectangle becomes one; otherwise the clip can only shrink: {0, 0, 50, 50}
    // with {20, 20, 80, 80} leaves {20, 20, 50, 50}. An empty result stays set and blocks drawing
    // until SelectClipRgn replaces it.
    dc->clip = dc->clip ? intersect(*dc->clip, rect) : rect;
    return clip_type(*dc, nullptr);
}

int GetClipBox(HDC handle, LPRECT rect) {
    auto dc = lookup_as<DeviceContext>(handle);
    if (!dc || !rect) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    return clip_type(*dc, rect);
}

// Icons: pictures with an opacity per pixel, drawn over what the DC holds.
#include "gdi_objects.h"

#include "platform/gdi.h"

using namespace platform::gdi;

// Stretches the icon to width x height by picking one icon pixel for each target pixel, then
// blends it by opacity. Both sizes 0 mean the icon's own size; a single 0 draws nothing and still
// succeeds.
BOOL DrawIconEx(HDC dc_handle, int x, int y, HICON icon_handle, int width, int height, UINT step,
                HBRUSH flicker_brush, UINT flags) {
    auto dc = lookup_as<DeviceContext>(dc_handle);
    auto icon = lookup_as<IconObject>(icon_handle);
    if (!dc || !icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (step != 0 || flicker_brush || (flags & DI_NORMAL) != DI_NORMAL || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0 && height == 0) {
        width = icon->width;
        height = icon->height;
    }
    Surface* target = dc->target();
    if (!target)
        return FALSE;
    if (width == 0 || height == 0)
        return TRUE;
    const RECT area =
        intersect(offset_rect(x, y, std::int64_t(x) + width, std::int64_t(y) + height, dc->origin),
                  dc->device_clip());
    // The corner before clipping, so that an icon partly off the left or top edge is cut there
    // instead of being shifted or squeezed.
    const std::int64_t left = std::int64_t(x) + dc->origin.x, top = std::int64_t(y) + dc->origin.y;
    for (int row = area.top; row < area.bottom; ++row) {
        // For a 16-pixel icon drawn 32 high, the row 5 below the top reads icon row 5 * 16 / 32 =
        // 2. The distance is less than height, so the result stays below the icon's height.
        const std::size_t icon_row = std::size_t((row - top) * icon->height / height);
        for (int column = area.left; column < area.right; ++column) {
            const std::size_t icon_column = std::size_t((column - left) * icon->width / width);
            const std::uint32_t pixel =
                icon->pixels[icon_row * std::size_t(icon->width) + icon_column];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            const COLORREF under = target->to_colour(target->get(column, row));
            const auto mix = [&](int shift_icon, COLORREF under_channel) {
                const std::uint32_t c = (pixel >> shift_icon) & 0xFF;
                // Adding 127 rounds the division to the nearest value. Channel 200 at alpha 128
                // over 100 gives (25600 + 12700 + 127) / 255 = 150, and alpha 255 gives the icon's
                // channel unchanged.
                return (c * alpha + under_channel * (255 - alpha) + 127) / 255;
            };
            const COLORREF colour =
                RGB(mix(16, GetRValue(under)), mix(8, GetGValue(under)), mix(0, GetBValue(under)));
            target->put(column, row, target->from_colour(colour) & target->raw_mask());
        }
    }
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    // One lock covers the check and the removal, so two threads cannot both destroy the same icon.
    // A DrawIconEx already running keeps its own reference.
    std::lock_guard<std::mutex> guard(gdi_mutex());
    auto object = lookup_object_locked(icon);
    if (!object || object->kind() != ObjectKind::Icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return remove_object_locked(icon) ? TRUE : FALSE;
}

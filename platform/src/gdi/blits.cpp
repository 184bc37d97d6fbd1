// BitBlt and StretchBlt with ternary raster operations.
#include "gdi_objects.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

using namespace platform::gdi;

namespace {

// Bit k of a ternary raster code is the result for pattern bit k>>2, source bit k>>1 & 1 and
// destination bit k & 1; applied bitwise to whole pixel values.
std::uint32_t apply_rop(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // Shortcuts for common codes; each equals what the loop below would compute.
    switch (code) {
    case 0xCC:
        return s;
    case 0xEE:
        return s | d;
    case 0x88:
        return s & d;
    case 0x66:
        return s ^ d;
    default:
        break;
    }
    std::uint32_t result = 0;
    // Each set bit adds the pixel bits where pattern, source and destination have that
    // combination. Code 0x5A has bits 1, 3, 4 and 6 set: the first two give ~p & d, the others p &
    // ~d, together p ^ d.
    for (int k = 0; k < 8; ++k)
        if ((code >> k) & 1)
            result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    return result;
}

bool uses_source(std::uint8_t code) {
    // Compares each result with the one whose source bit is flipped, two places higher. For 0xF0
    // the exclusive or is 0xCC, and masked with 0x33 it is 0: the source has no effect. For 0xCC
    // the masked value is 0x33, so it does.
    return (((code >> 2) ^ code) & 0x33) != 0;
}

BOOL blit(HDC dest_handle, int x, int y, int width, int height, HDC source_handle, int sx, int sy,
          int sw, int sh, DWORD rop, bool stretch) {
    auto dest = lookup_as<DeviceContext>(dest_handle);
    if (!dest) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The operation's truth table sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    std::uint8_t code = std::uint8_t(rop >> 16);
    bool need_source = uses_source(code);
    std::shared_ptr<DeviceContext> source;
    // Without a need for the source its handle is not looked at, so a pattern fill may pass null.
    if (need_source) {
        source = lookup_as<DeviceContext>(source_handle);
        if (!source) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (width < 0 || height < 0 || sw < 0 || sh < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Surface* d = dest->target();
    if (!d)
        return FALSE;
    // An empty blit succeeds without drawing. This also keeps zero out of the divisions by width
    // and height below.
    if (width == 0 || height == 0 || (need_source && (sw == 0 || sh == 0)))
        return TRUE;

    // The far corner is added in 64 bits, because x + width can exceed an int.
    RECT whole = offset_rect(x, y, std::int64_t(x) + width, std::int64_t(y) + height, dest->origin);
    RECT area = intersect(whole, dest->device_clip());
    if (is_empty(area))
        return TRUE;
    // Offsets from the unclamped corner, so clamping far-away rectangles changes no mapping.
    std::int64_t left = std::int64_t(x) + dest->origin.x, top = std::int64_t(y) + dest->origin.y;

    // Owns the snapshot for as long as `s` points to it.
    std::shared_ptr<Surface> copy;
    const Surface* s = nullptr;
    std::int64_t source_left = sx, source_top = sy;
    if (need_source) {
        s = source->target();
        if (!s)
            return FALSE;
        source_left += source->origin.x;
        source_top += source->origin.y;
        // A blit within one surface reads the pixels as they were before it began.
        if (s == d) {
            copy = std::make_shared<Surface>(*s);
            s = copy.get();
        }
    }
    bool same = s && s->same_format(*d);
    std::uint32_t pattern = 0;
    // Without a brush the pattern stays 0. The colour is converted once, so the raster operation
    // works on raw values of the destination's format.
    if (auto brush = std::static_pointer_cast<BrushObject>(dest->brush))
        pattern = d->from_colour(brush->colour);
    std::uint32_t mask = d->raw_mask();

    for (int row = area.top; row < area.bottom; ++row) {
        std::int64_t i = row - top;
        // Scaling picks the nearest earlier source row: 2 rows stretched to 4 are read as 0, 0, 1,
        // 1. Counting from the unclipped top keeps that choice the same whatever part is visible.
        std::int64_t source_row = source_top + (stretch ? i * sh / height : i);
        // Destination pixels with no source pixel behind them are left as they were.
        if (need_source && (source_row < 0 || source_row >= s->height()))
            continue;
        // Whole rows of equal format copy as bytes.
        if (code == 0xCC && same && !stretch && d->bits_per_pixel() >= 8) {
            // Limits the copy to columns the source really has. With left 10 and source_left -3 it
            // starts at column 13, which reads source column 0. Below 8 bits per pixel a byte
            // holds several pixels, so those formats go pixel by pixel.
            std::int64_t from = std::max<std::int64_t>(area.left, left - source_left);
            std::int64_t to = std::min<std::int64_t>(area.right, left + s->width() - source_left);
            if (from < to) {
                std::size_t bytes = std::size_t(d->bits_per_pixel() / 8);
                std::memcpy(d->row(row) + std::size_t(from) * bytes,
                            s->row(int(source_row)) +
                                std::size_t(from - left + source_left) * bytes,
                            std::size_t(to - from) * bytes);
            }
            continue;
        }
        for (int column = area.left; column < area.right; ++column) {
            std::uint32_t value = 0;
            if (need_source) {
                std::int64_t j = column - left;
                std::int64_t source_column = source_left + (stretch ? j * sw / width : j);
                if (source_column < 0 || source_column >= s->width())
                    continue;
                value = s->get(int(source_column), int(source_row));
                if (!same)
                    value = d->from_colour(s->to_colour(value));
            }
            // A plain copy skips reading the destination.
            std::uint32_t result =
                code == 0xCC ? value : apply_rop(code, pattern, value, d->get(column, row));
            // The complements in apply_rop() set bits across all 32, so the result is cut to the
            // format's own bits before it is stored.
            d->put(column, row, result & mask);
        }
    }
    return TRUE;
}

} // namespace

// The source size is the destination size, so this path never scales.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    return blit(dest, x, y, width, height, source, sx, sy, width, height, rop, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, DWORD rop) {
    // Equal sizes take the plain path.
    return blit(dest, x, y, width, height, source, sx, sy, sw, sh, rop,
                sw != width || sh != height);
}

// Bitmaps: screen-compatible bitmaps and DIB sections in their declared format.
#include "gdi_objects.h"
#include "platform/gdi.h"

#include <cstring>

using namespace platform::gdi;

namespace {

// Takes a null surface as a failed allocation, so callers can pass the result of a create call
// straight in.
HBITMAP insert_bitmap(std::shared_ptr<Surface> surface, bool dib) {
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HBITMAP>(insert_object(std::make_shared<BitmapObject>(surface, dib)));
}

} // namespace

// The DC is only checked for being valid. The format comes from the screen, even when a bitmap of
// another format is selected into that DC.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!lookup_as<DeviceContext>(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return insert_bitmap(Surface::create_screen_format(width, height), false);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared before any check, so that each failing return leaves the caller with a null pointer
    // and not a stale one.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    int bit_count = header.biBitCount;
    // INT32_MIN is refused because negating it below would overflow.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The sign of the height gives the row order: -240 means 240 rows stored from the top down,
    // 240 means the same rows from the bottom up.
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    bool top_down = header.biHeight < 0;

    // The colour table or the masks follow the header as the caller laid them out.
    const auto* after_header = reinterpret_cast<const std::uint8_t*>(info) + header.biSize;
    std::uint32_t masks[3];
    // Stays null for BI_RGB, where the caller supplies no channel masks.
    const std::uint32_t* mask_pointer = nullptr;
    std::vector<COLORREF> palette;
    if (header.biCompression == BI_BITFIELDS) {
        if (bit_count != 16 && bit_count != 32) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Copied bytewise, since a caller's packed header gives no promise of alignment.
        std::memcpy(masks, after_header, sizeof masks);
        mask_pointer = masks;
    } else if (header.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    } else if (bit_count == 1 || bit_count == 4 || bit_count == 8) {
        // Zero colours used means a full table, 256 entries at 8 bits. A larger count is cut to
        // what the pixels can index: 300 at 4 bits reads 16 entries, so nothing past the full
        // table is touched.
        std::uint32_t count = header.biClrUsed ? header.biClrUsed : 1u << bit_count;
        if (count > (1u << bit_count))
            count = 1u << bit_count;
        for (std::uint32_t i = 0; i < count; ++i) {
            RGBQUAD quad;
            std::memcpy(&quad, after_header + 4 * i, sizeof quad);
            palette.push_back(RGB(quad.rgbRed, quad.rgbGreen, quad.rgbBlue));
        }
    }
    auto surface = Surface::create(header.biWidth, height, bit_count, top_down, mask_pointer,
                                   std::move(palette));
    if (!surface) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HBITMAP bitmap = insert_bitmap(surface, true);
    // The pixel address is handed out only once the handle exists. It points into the surface that
    // the bitmap object shares, so drawing through a DC and direct writes by the caller meet in
    // the same memory.
    if (bitmap && bits)
        *bits = surface->pixels();
    return bitmap;
}

// Answers for fonts and bitmaps. A null buffer asks for the size needed, whatever `size` says; a
// buffer that is too small gets nothing written, not a partial structure.
int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
    if (auto font = lookup_as<FontObject>(handle)) {
        if (!buffer)
            return int(sizeof(LOGFONTW));
        if (size < int(sizeof(LOGFONTW))) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, &font->description(), sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    auto bitmap = lookup_as<BitmapObject>(handle);
    if (!bitmap) {
        // A live handle of another kind, such as a brush, is told apart from a handle that names
        // no object.
        SetLastError(lookup_object(handle) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const Surface& s = *bitmap->surface;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = s.width();
    info.bmHeight = s.height();
    info.bmWidthBytes = s.stride();
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(s.bits_per_pixel());
    // Only DIB sections reveal their pixel address; a compatible bitmap reports null here.
    info.bmBits = bitmap->dib ? bitmap->surface->pixels() : nullptr;
    std::memcpy(buffer, &info, sizeof info);
    return int(sizeof(BITMAP));
}

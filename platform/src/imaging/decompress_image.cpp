// The image decompressor: collects the stream, recognises its format by content and makes a
// bitmap of the requested depth.
#include "../gdi/gdi_objects.h"
#include "bmp_reader.h"
#include "platform/imgdecmp.h"
#include "stb_decoder.h"

#include <new>

using namespace platform;

namespace {

// Skin pictures are small; a stream beyond this is refused rather than held.
constexpr std::size_t kMaxStreamBytes = std::size_t(32) << 20;
constexpr int kDefaultMaxSide = 10000;

// A null result has two causes, a depth not listed here or a failed create.
// DecompressImageIndirect lets only 16, 24 and 32 through, so it can report null as lack of
// memory. A new depth has to be added in both places. The masks give 16-bit pixels 5 bits of red,
// 6 of green and 5 of blue.
std::shared_ptr<gdi::Surface> surface_for_depth(int width, int height, int depth) {
    static const std::uint32_t k565[3] = {0xF800, 0x07E0, 0x001F};
    switch (depth) {
    case 16:
        return gdi::Surface::create(width, height, 16, true, k565);
    case 24:
    case 32:
        return gdi::Surface::create(width, height, depth, true);
    default:
        return nullptr;
    }
}

HRESULT fail(HRESULT result, DWORD error) {
    SetLastError(error);
    return result;
}

} // namespace

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
    if (!info || info->dwSize < sizeof(DecompressImageInfo) || !info->phBM || !info->pfnGetData ||
        !info->pbBuffer || info->dwBufferMax == 0)
        return fail(E_INVALIDARG, ERROR_INVALID_PARAMETER);
    // No scaling is done, so only 0 and 100 are accepted; a request for 50 fails instead of
    // yielding a full-size picture.
    if (info->iScale != 0 && info->iScale != 100)
        return fail(E_INVALIDARG, ERROR_INVALID_PARAMETER);
    int depth = info->iBitDepth;
    // Depth 0 asks for the depth of the caller's device context, or of a temporary screen one.
    // Only the temporary one is released, as the other belongs to the caller. The check below
    // applies to this result too, so an 8-bit device is refused.
    if (depth == 0) {
        HDC screen = info->hdc ? info->hdc : gdi::create_screen_dc();
        depth = GetDeviceCaps(screen, BITSPIXEL);
        if (!info->hdc)
            gdi::release_surface_dc(screen);
    }
    if (depth != 16 && depth != 24 && depth != 32)
        return fail(E_INVALIDARG, ERROR_INVALID_PARAMETER);

    std::vector<std::uint8_t> stream;
    try {
        // The callback refills the same buffer on each round, so its bytes are appended to the
        // stream before the next call. Returning 0 is the only normal end.
        for (;;) {
            DWORD delivered = info->pfnGetData(reinterpret_cast<LPSTR>(info->pbBuffer),
                                               info->dwBufferMax, info->lParam);
            info->dwBufferCurrent = delivered;
            if (delivered == 0)
                break;
            // A count above the buffer's size would make the insert below read past its end.
            if (delivered > info->dwBufferMax)
                return fail(E_FAIL, ERROR_INVALID_DATA);
            if (stream.size() + delivered > kMaxStreamBytes)
                return fail(E_FAIL, ERROR_NOT_ENOUGH_MEMORY);
            stream.insert(stream.end(), info->pbBuffer, info->pbBuffer + delivered);
        }
    } catch (const std::bad_alloc&) {
        return fail(E_FAIL, ERROR_NOT_ENOUGH_MEMORY);
    }

    // max_pixels keeps its default of 1 << 24, so a 5000 x 5000 picture fits both default sides
    // and is still refused, having 25,000,000 pixels against 16,777,216.
    imaging::DecodeLimits limits;
    limits.max_width = info->iMaxWidth > 0 ? info->iMaxWidth : kDefaultMaxSide;
    limits.max_height = info->iMaxHeight > 0 ? info->iMaxHeight : kDefaultMaxSide;
    imaging::DecodedImage image;
    if (imaging::looks_like_bmp(stream.data(), stream.size())) {
        imaging::BmpStatus status = imaging::read_bmp(stream.data(), stream.size(), limits, image);
        if (status != imaging::BmpStatus::ok)
            return fail(E_FAIL, status == imaging::BmpStatus::too_large ? ERROR_NOT_ENOUGH_MEMORY
                                : status == imaging::BmpStatus::unsupported_bit_count ||
                                        status == imaging::BmpStatus::unsupported_compression ||
                                        status == imaging::BmpStatus::unsupported_header
                                    ? ERROR_NOT_SUPPORTED
                                    : ERROR_BAD_FORMAT);
    } else if (!imaging::read_with_stb(stream.data(), stream.size(), limits, image)) {
        return fail(E_FAIL, ERROR_BAD_FORMAT);
    }

    auto surface = surface_for_depth(image.width, image.height, depth);
    if (!surface)
        return fail(E_FAIL, ERROR_NOT_ENOUGH_MEMORY);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t rgb =
                image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            // The decoded pixel has red in its high byte while RGB() puts red lowest, so the
            // channels are passed one by one and from_colour turns the colour into the surface's
            // own format.
            surface->put(x, y, surface->from_colour(RGB(rgb >> 16, rgb >> 8, rgb)));
        }
    HBITMAP bitmap = static_cast<HBITMAP>(
        gdi::insert_object(std::make_shared<gdi::BitmapObject>(surface, false)));
    if (!bitmap)
        return fail(E_FAIL, ERROR_NOT_ENOUGH_MEMORY);
    *info->phBM = bitmap;
    // Called once, after the bitmap handle is stored; no failure path reaches it.
    if (info->pfnImageProgress)
        info->pfnImageProgress(nullptr, TRUE, info->lParam);
    return S_OK;
}

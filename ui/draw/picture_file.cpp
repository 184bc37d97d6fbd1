/*
 * Turns picture files and streams into bitmap handles through DecompressImageIndirect.
 * load_picture_file opens the path and passes the file to decode_image, which fills in one request
 * and lets the decompressor pull the bytes through read_data.
 */
#include "ui/draw/picture_file.h"

#include "foundation/file.h"
#include "platform/imgdecmp.h"

namespace ui {
namespace {

constexpr DWORD kReadBufferSize = 4096;
constexpr int kMaxSide = 10000;

DWORD read_data(LPSTR buffer, DWORD buffer_max, LPARAM parameter) {
    // The reader arrives as the lParam that decode_image set, so it has to outlive only that one
    // call.
    auto* reader = reinterpret_cast<liba::ResourceReader*>(parameter);
    int count = reader->read(buffer, int(buffer_max));
    // A negative count would turn into a huge DWORD; it is reported as 0 bytes instead.
    return count > 0 ? DWORD(count) : 0;
}

void no_progress(IImageRender*, BOOL, LPARAM) {}

} // namespace

void load_picture_file(const std::u16string& path, HBITMAP& slot) {
    if (slot)
        return;
    os::File file(path, os::File::READ);
    if (!file.is_open())
        return;
    slot = decode_image(file, 0);
}

HBITMAP decode_image(liba::ResourceReader& reader, int bit_depth) {
    HDC screen = GetDC(nullptr);
    BYTE buffer[kReadBufferSize];
    HBITMAP bitmap = nullptr;
    DecompressImageInfo info{};
    info.dwSize = sizeof info;
    info.pbBuffer = buffer;
    info.dwBufferMax = kReadBufferSize;
    info.dwBufferCurrent = 0;
    // The decompressor writes its result through this pointer into the local handle.
    info.phBM = &bitmap;
    info.ppImageRender = nullptr;
    info.iBitDepth = bit_depth ? bit_depth : GetDeviceCaps(screen, BITSPIXEL);
    info.lParam = reinterpret_cast<LPARAM>(&reader);
    info.hdc = screen;
    info.iScale = 100;
    info.iMaxWidth = kMaxSide;
    info.iMaxHeight = kMaxSide;
    info.pfnGetData = read_data;
    info.pfnImageProgress = no_progress;
    info.crTransparentOverride = 0xFFFFFFFF;
    if (FAILED(DecompressImageIndirect(&info)))
        bitmap = nullptr;
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace ui

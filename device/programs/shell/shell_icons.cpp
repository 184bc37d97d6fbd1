/*
 * Fetches a file's small icon from the platform and draws it at its own size.
 */
#include "device/programs/shell/shell_icons.h"

#include "platform/shell.h"

namespace shell {

void draw_small_icon(HDC dc, const std::u16string& path, int x, int y) {
    SHFILEINFO info{};
    if (!SHGetFileInfo(path.c_str(), 0, &info, sizeof info,
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_SYSICONINDEX) ||
        !info.hIcon)
        return;
    DrawIconEx(dc, x, y, info.hIcon, 0, 0, 0, nullptr, DI_NORMAL);
    // SHGFI_ICON hands over an icon the caller owns, so it is destroyed after drawing.
    DestroyIcon(info.hIcon);
}

} // namespace shell

/*
 * Gets a file's small icon and its image list index from the shell in one call, and draws such
 * icons.
 */
#include "app/pages/shell_icon.h"

#include "platform/gdi.h"
#include "platform/shell.h"

HICON small_shell_icon(const std::u16string& path, int* kind) {
    SHFILEINFO info{};
    // Set before the shell is asked, so a failed lookup leaves a defined value.
    if (kind)
        *kind = SHELL_ICON_NONE;
    if (!SHGetFileInfo(path.c_str(), 0, &info, sizeof info,
                       SHGFI_ICON | SHGFI_SMALLICON | SHGFI_SYSICONINDEX))
        return nullptr;
    if (kind)
        *kind = info.iIcon;
    return info.hIcon;
}

// Zero width and height without DI_DEFAULTSIZE make DrawIconEx use the icon's actual size.
void draw_icon(HDC dc, HICON icon, int x, int y) {
    if (icon)
        DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

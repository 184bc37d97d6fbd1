#pragma once
// The small icons of the shell's lists.
#include "platform/gdi.h"

#include <string>

namespace shell {

// Draws the small icon of a file (a program, a shortcut by its target, a document by its class,
// a folder) with its top-left corner at (x, y); nothing when the file has none.
void draw_small_icon(HDC dc, const std::u16string& path, int x, int y);

} // namespace shell

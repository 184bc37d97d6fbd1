#pragma once
// The shell's small icon of a file, as the command list and the button form show it.
#include "platform/gdi.h"

#include <string>

// A new icon of the file's kind, or null when the shell has none; `kind` receives the kind's
// index in the system image list (SHELL_ICON_NONE when there is none). The caller destroys it.
HICON small_shell_icon(const std::u16string& path, int* kind = nullptr);
// Draws the icon at its own size; a null icon draws nothing.
void draw_icon(HDC dc, HICON icon, int x, int y);

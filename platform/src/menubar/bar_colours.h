#pragma once
// The colours of the bottom strip: the shell's strip and a program's menu bar in it are one piece.
#include "platform/gdi.h"

namespace platform::menubar {

inline constexpr COLORREF kBarTop = RGB(0x4E, 0x62, 0x84);
inline constexpr COLORREF kBarBottom = RGB(0x22, 0x31, 0x4C);
inline constexpr COLORREF kBarEdge = RGB(0x9A, 0xAC, 0xC8);

} // namespace platform::menubar

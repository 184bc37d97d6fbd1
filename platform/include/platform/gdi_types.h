#pragma once
// Colours and the handles of the drawing objects, beside the points, rectangles and device
// context handles the window calls share (window_types.h).
#include "platform/types.h"
#include "platform/window_types.h"

// COLORREF is 0x00BBGGRR.
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>(static_cast<WORD>(c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))
#define CLR_INVALID 0xFFFFFFFFu

// Drawing objects live in their own handle table: handles stay below 2^31 and carry a
// generation, so a deleted object's handle fails cleanly.
using HGDIOBJ = void*;
using HBITMAP = struct HBITMAP__*;
using HPEN = struct HPEN__*;
using HFONT = struct HFONT__*;
using HRGN = struct HRGN__*;

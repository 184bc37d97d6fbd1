#pragma once
// The tap-and-hold gesture.
#include "platform/window.h"

#define SHRG_RETURNCMD 0x00000001
#define GN_CONTEXTMENU 1000

struct SHRGINFO {
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown; // client coordinates of hwndClient
    DWORD dwFlags;
};
using PSHRGINFO = SHRGINFO*;

// Called on a pen-down: waits while the pen stays down within a few pixels of the point. When it
// is still down there after the hold time, returns GN_CONTEXTMENU (the pen release that follows
// stays in the queue). When the pen is lifted or moves away first, returns 0 and leaves the
// release or the move in the queue. Only SHRG_RETURNCMD is supported. The hold time is the
// device setting "hold_ms" (default 500 ms) on the platform clock.
PLATFORM_API DWORD SHRecognizeGesture(PSHRGINFO info);

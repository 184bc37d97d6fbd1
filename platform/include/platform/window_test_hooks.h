#pragma once
// Hooks for tests: input fed to the window engine as if the user gave it. Not part of the
// handheld's interface. Pen positions are screen coordinates.
#include "platform/window_types.h"

// WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP at a screen point: goes to the capture window,
// else to the window under the point. A second press on a CS_DBLCLKS window within 500 ms and
// 4 pixels of the first arrives as WM_LBUTTONDBLCLK.
PLATFORM_API void PlatformTest_Pen(UINT message, int x, int y);
// A key press or release, to the focus window of the foreground thread (or its active window).
PLATFORM_API void PlatformTest_Key(UINT virtual_key, BOOL down);
// A character as the input panel gives it: WM_CHAR without a key press.
PLATFORM_API void PlatformTest_Char(WCHAR character);
// A text the input method finished as a whole (null: an empty result): WM_IME_COMPOSITION.
PLATFORM_API void PlatformTest_Composition(LPCWSTR text);
// The screen of the in-process window server (240 x 320 until set).
PLATFORM_API void PlatformTest_SetScreenSize(int width, int height);
// Calls `joined` in a program's first use of the device's windows, once the device has taken its
// hello and before any of its windows exists.
PLATFORM_API void PlatformTest_AfterWindowHello(void (*joined)());

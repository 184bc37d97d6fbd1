#pragma once
// The input method's composition: a text typed as a whole (the input panel's word or a pasted
// phrase) arrives as one WM_IME_COMPOSITION whose result the window reads here.
#include "platform/window.h"

using HIMC = struct HIMC__*;

// WM_IME_COMPOSITION's lParam flag: a finished result string waits.
#define GCS_RESULTSTR 0x0800

// The input context of one of this process's windows; null for any other.
PLATFORM_API HIMC ImmGetContext(HWND window);
PLATFORM_API BOOL ImmReleaseContext(HWND window, HIMC context);
// GCS_RESULTSTR: copies the result (UTF-16, without terminator) into `buffer` and returns the
// bytes copied; with a null buffer or size 0 returns the bytes it needs. Other indexes give 0.
PLATFORM_API LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD size);

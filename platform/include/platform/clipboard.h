#pragma once
// The clipboard, kept by the device so that what one program copies another pastes. One program
// at a time holds it open; a program that ends while it holds it gives it up. Without a device
// the process keeps a clipboard of its own.
#include "platform/memory.h"
#include "platform/window_types.h"

#define CF_TEXT 1
#define CF_DIB 8
#define CF_RIFF 11
#define CF_UNICODETEXT 13

// Any window, or none, may hold the clipboard; FALSE (ERROR_ACCESS_DENIED) while another program
// holds it. Opening it again in the program that holds it succeeds; one close gives it up.
PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL CloseClipboard();
// Removes every format; only while this program holds the clipboard open.
PLATFORM_API BOOL EmptyClipboard();
// Hands a LocalAlloc block to the clipboard, which frees it: the caller must not use it again.
// Null when the clipboard is not held open or the format or block is refused; the block then
// stays the caller's.
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE block);
// A block of the clipboard's (LocalSize gives its size), valid until the clipboard is closed;
// null when it is not held open or holds nothing of the format.
PLATFORM_API HANDLE GetClipboardData(UINT format);

#pragma once
// Window messages and the per-thread message queues.
//
// Each thread gets its queue on its first window or message call. A retrieval call takes, in this
// order: messages sent from other threads (handled inside the call, never returned), posted
// messages, the quit request of PostQuitMessage, input (pen and keys), WM_PAINT for a window with
// something to paint, and WM_TIMER for a due timer. A thread handles messages sent to it by other
// threads only inside its retrieval calls and while it waits in a send of its own.
#include "platform/window_types.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD tick_count);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE 0x001A
// WM_SETTINGCHANGE's wParam when the screen's size or orientation changed.
#define SETTINGCHANGE_RESET 0x3002
#define WM_CANCELMODE 0x001F
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_NCDESTROY 0x0082
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_IME_COMPOSITION 0x010F
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSELAST 0x0209
#define WM_CAPTURECHANGED 0x0215
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_ACTIVATE: LOWORD(wParam); HIWORD(wParam) is non-zero for a minimised window.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// Pen and key messages: wParam of WM_MOUSEMOVE and WM_LBUTTON*
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// A message for every top-level window (posted or sent to each).
#define HWND_BROADCAST ((HWND)(ULONG_PTR)0xFFFF)

// ---- posting and sending ----
// To a null window: a message for the calling thread's own queue.
PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Fails (ERROR_INVALID_THREAD_ID) when the thread has no message queue yet.
PLATFORM_API BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// Calls the window procedure on the window's own thread and returns its result. While a send
// to another thread waits, messages sent to the calling thread are handled.
PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- the program's own modal loops ----
// Names a message (WM_USER and up) that a program posts to a window to end the modal loop that
// runs it. The platform's own modal loops (message boxes, dialogs, popup menus) keep such a message
// when it is meant for a window outside them, together with WM_QUIT and thread messages, and post
// them again, in order, once they end; every other message they dispatch as usual.
PLATFORM_API BOOL RegisterEndModalMessage(UINT message);

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001 // handle no messages sent to the caller while waiting
#define SMTO_ABORTIFHUNG 0x0002
// A send to another thread that gives up after `timeout` milliseconds (ERROR_TIMEOUT). A timed-out
// message not yet started is withdrawn; one already running finishes and its result is dropped.
PLATFORM_API LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                         UINT flags, UINT timeout, DWORD_PTR* result);

// ---- retrieving ----
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// `window` filters: null = every message of the thread, (HWND)-1 = thread messages only, else
// that window and its children. `first`..`last` filter the message number (0, 0 = all). WM_QUIT
// is returned whatever the filters. Returns 0 for WM_QUIT, -1 for a bad window filter.
PLATFORM_API BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last);
PLATFORM_API BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);
// For WM_KEYDOWN / WM_SYSKEYDOWN with a character: puts WM_CHAR / WM_SYSCHAR at the head of the
// posted messages, so that the next retrieval takes it.
PLATFORM_API BOOL TranslateMessage(const MSG* message);
PLATFORM_API LRESULT DispatchMessageW(const MSG* message);
PLATFORM_API void PostQuitMessage(int exit_code);

// ---- window timers ----
// A timer fires WM_TIMER (wParam = id, lParam = the callback) when due and nothing else waits;
// it is re-armed by the interval when the message is taken. Setting an existing (window, id)
// restarts it. Intervals are clamped to 1 .. 0x7FFFFFFF ms. With a null window the id is chosen
// by the system (unless it names an existing thread timer) and returned.
PLATFORM_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC callback);
PLATFORM_API BOOL KillTimer(HWND window, UINT_PTR id);

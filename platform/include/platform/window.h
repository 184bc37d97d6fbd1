#pragma once
// Windows: classes, creation and destruction, properties, position and visibility, painting,
// focus, capture and activation, and the top-level window list.
//
// Windows have no frame here: the client area is the whole window. Creation sends WM_CREATE,
// then WM_SIZE and WM_MOVE, then (for WS_VISIBLE) WM_SHOWWINDOW and, for a top-level window,
// activation. Destruction destroys the owned windows first, hides and deactivates the window,
// then sends WM_DESTROY to it and its children (parents first) and WM_NCDESTROY (children first),
// the last message a window gets. Windows and their timers belong to the thread that created
// them; they end with that thread.
#include "platform/keys.h"
#include "platform/message.h"

// ---- errors of the window calls ----
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L

// ---- window classes ----
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_NOCLOSE 0x0200
#define CS_PARENTDC 0x0080
#define CS_GLOBALCLASS 0x4000

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra; // in 4-byte slots of the handheld: each slot holds a pointer-sized value
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
using LPWNDCLASSW = WNDCLASSW*;

// Class names compare without case. Registering a name twice fails (ERROR_CLASS_ALREADY_EXISTS).
PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* window_class);
PLATFORM_API BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
PLATFORM_API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR class_name, LPWNDCLASSW window_class);

// ---- window procedures ----
PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
PLATFORM_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam);

// ---- styles ----
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_CAPTIONOKBTN 0x80000000L

// ---- command identifiers of dialog buttons ----
#define IDOK 1
#define IDCANCEL 2

// ---- creation ----
#define CW_USEDEFAULT ((int)0x80000000)
// As the parent of CreateWindowExW: a message-only window (never shown, never listed).
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;

// `class_name` is a name or MAKEINTATOM(atom). Without WS_CHILD, `parent` becomes the owner (its
// top-level window). CW_USEDEFAULT places a top-level window in the work area (x given as
// CW_USEDEFAULT ignores y; width as CW_USEDEFAULT ignores height) and a child window at 0.
// A child's `menu` is its id. WM_CREATE returning -1 fails the creation.
PLATFORM_API HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name,
                                  DWORD style, int x, int y, int width, int height, HWND parent,
                                  HMENU menu, HINSTANCE instance, LPVOID parameter);
// Only the creating thread may destroy a window.
PLATFORM_API BOOL DestroyWindow(HWND window);
PLATFORM_API BOOL IsWindow(HWND window);

// ---- relations ----
// The parent of a child window, the owner of an owned popup, else null.
PLATFORM_API HWND GetParent(HWND window);
PLATFORM_API BOOL IsChild(HWND parent, HWND window);
// Moves a window under another parent, or with a null parent out to the top level (it loses
// WS_CHILD and joins the top-level windows), keeping its place on the screen. Returns the
// previous parent (null, with no error, for a window that was top-level).
PLATFORM_API HWND SetParent(HWND window, HWND parent);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
PLATFORM_API HWND GetWindow(HWND window, UINT relation);
PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id);

// ---- the top-level windows, topmost first ----
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lparam);
PLATFORM_API BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam);
// Class and title compare without case; a null one matches every window.
PLATFORM_API HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name);

// ---- class name and text ----
PLATFORM_API int GetClassNameW(HWND window, LPWSTR buffer, int size);
PLATFORM_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
PLATFORM_API int GetWindowTextLengthW(HWND window);
PLATFORM_API BOOL SetWindowTextW(HWND window, LPCWSTR text);

// ---- window long values (pointer-sized) ----
#define GWL_WNDPROC (-4)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// Indexes 0 and up address the class's extra slots (0, 4, 8, ... below cbWndExtra).
PLATFORM_API LONG_PTR GetWindowLongW(HWND window, int index);
// Returns the previous value. Setting GWL_WNDPROC subclasses the window.
PLATFORM_API LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value);

// ---- state ----
// True when the window and all its parents have WS_VISIBLE.
PLATFORM_API BOOL IsWindowVisible(HWND window);
PLATFORM_API BOOL IsWindowEnabled(HWND window);
// Returns TRUE when the window was disabled before. Sends WM_ENABLE; a disabled window loses the
// focus and the capture.
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PLATFORM_API BOOL IsIconic(HWND window);

// ---- position and visibility ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_SHOWMAXIMIZED 11
#define SW_MAXIMIZE 12
#define SW_RESTORE 13
// Returns the previous visibility. Showing sends WM_SHOWWINDOW when the visibility changes;
// SW_SHOW, SW_SHOWNORMAL, SW_RESTORE and the maximising commands activate a top-level window.
PLATFORM_API BOOL ShowWindow(HWND window, int command);

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
// Coordinates are the parent's client coordinates (screen for a top-level window). A move sends
// WM_MOVE, a size change WM_SIZE, in that order.
PLATFORM_API BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height,
                               UINT flags);
PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect);
PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect);
PLATFORM_API BOOL ClientToScreen(HWND window, LPPOINT point);
PLATFORM_API BOOL ScreenToClient(HWND window, LPPOINT point);
// The deepest visible window under a screen point.
PLATFORM_API HWND WindowFromPoint(POINT point);

// ---- painting ----
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// The update region is kept as the bounding rectangle of what was invalidated, clipped to the
// client area. WM_PAINT is made for a visible window with a non-empty update region.
PLATFORM_API BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase);
PLATFORM_API BOOL ValidateRect(HWND window, LPCRECT rect);
PLATFORM_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when something waits to be painted.
PLATFORM_API BOOL UpdateWindow(HWND window);
// Validates the update region, sends WM_ERASEBKGND when an erase was asked for, and returns the
// drawing context of the window (null until a drawing layer provides one).
PLATFORM_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- focus, capture and activation ----
// The focus, capture and active window are the calling thread's.
PLATFORM_API HWND SetFocus(HWND window);
PLATFORM_API HWND GetFocus();
PLATFORM_API HWND SetCapture(HWND window);
// WM_CAPTURECHANGED reaches the window that loses the capture before this returns.
PLATFORM_API BOOL ReleaseCapture();
PLATFORM_API HWND GetCapture();
PLATFORM_API HWND SetActiveWindow(HWND window);
PLATFORM_API HWND GetActiveWindow();
// Brings the window's top-level window to the top and activates it, on its own thread.
PLATFORM_API BOOL SetForegroundWindow(HWND window);
PLATFORM_API HWND GetForegroundWindow();

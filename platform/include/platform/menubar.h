#pragma once
// The shell's menu bar: a bar along the bottom of the screen, owned by a program's window and
// made from a menu-bar resource, driven with the toolbar messages. It lives in the program's
// process (the toolbar messages carry pointers), never takes the focus, and tells its owner of a
// pressed button with WM_COMMAND (the button's command, lParam: the bar).
//
// Buttons: a plain button posts WM_COMMAND when tapped; a dropdown button (TBSTYLE_DROPDOWN)
// opens its popup menu above itself: WM_INITMENUPOPUP goes to the owner first (wParam: the menu,
// low word of lParam: the button's command), then the chosen item's WM_COMMAND. Buttons without
// TBSTATE_ENABLED (TBSTATE_INDETERMINATE ones are drawn greyed) cannot be pressed.
//
// Soft keys: on handhelds with soft keys (Pocket PCs from Windows Mobile 5, Smartphones) the left
// and right soft key press the bar's first and second button when they are released, while the
// bar's owner is the window in front.
#include "platform/menu.h"
#include "platform/window.h"

// The window class of every bar: programs looking through top-level windows tell bars by it.
#define MENUBAR_WINDOW_CLASS u"MenuBarWindow"

// ---- making a bar ----
#define SHCMBF_EMPTYBAR 0x0001u
#define SHCMBF_HIDDEN 0x0002u
#define SHCMBF_HIDESIPBUTTON 0x0004u
#define SHCMBF_COLORBK 0x0008u
#define SHCMBF_HMENU 0x0010u

struct SHMENUBARINFO {
    DWORD cbSize; // 36 (the handheld's size of the record) or sizeof(SHMENUBARINFO)
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;    // the bar resource
    HINSTANCE hInstRes; // the module holding it (see platform/resources.h)
    int nBmpId;
    int cBmpImages;
    HWND hwndMB; // out: the bar
    COLORREF clrBk;
};
using PSHMENUBARINFO = SHMENUBARINFO*;

// Makes the bar of `hwndParent` from resource `nToolBarId` of `hInstRes` (SHCMBF_EMPTYBAR: no
// buttons). Fails (ERROR_RESOURCE_NAME_NOT_FOUND) for a resource that does not exist, and when the
// process has too many bars (ERROR_NOT_ENOUGH_MEMORY). The bar goes with its owner.
PLATFORM_API BOOL SHCreateMenuBar(PSHMENUBARINFO info);

// ---- buttons ----
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10

#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_GROUP 0x04
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10
#define BTNS_WHOLEDROPDOWN 0x80

#define I_IMAGENONE (-2)

struct TBBUTTON {
    int iBitmap; // image index, or I_IMAGENONE
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD_PTR dwData; // a dropdown button's popup menu (HMENU): the bar takes it over
    LONG_PTR iString; // the text (a string pointer), or -1 for none
};
using LPTBBUTTON = TBBUTTON*;

#define TBIF_IMAGE 0x00000001u
#define TBIF_TEXT 0x00000002u
#define TBIF_STATE 0x00000004u
#define TBIF_STYLE 0x00000008u
#define TBIF_LPARAM 0x00000010u
#define TBIF_COMMAND 0x00000020u
#define TBIF_SIZE 0x00000040u
#define TBIF_BYINDEX 0x80000000u

struct TBBUTTONINFO {
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPWSTR pszText;
    int cchText;
};
using LPTBBUTTONINFO = TBBUTTONINFO*;

// Toolbar messages, sent to the bar by the thread that made it.
#define TB_INSERTBUTTON (WM_USER + 21)  // wParam: position; lParam: TBBUTTON*; TRUE when added
#define TB_DELETEBUTTON (WM_USER + 22)  // wParam: position; TRUE when deleted
#define TB_BUTTONCOUNT (WM_USER + 24)   // the number of buttons, separators included
#define TB_SETBUTTONINFO (WM_USER + 64) // wParam: command (or position with TBIF_BYINDEX)
#define TB_GETBUTTONINFO (WM_USER + 63) // lParam: TBBUTTONINFO*; the position, or -1

// Adds `count` images of `width` x `height` from bitmap resource `bitmap_id` of `instance` to the
// bar's image list; returns the index of the first, or -1 when the bitmap cannot be loaded.
PLATFORM_API int CommandBar_AddBitmap(HWND bar, HINSTANCE instance, int bitmap_id, int count,
                                      int width, int height);

// ---- the Back key ----
// SHCMBM_OVERRIDEKEY, sent to the bar: wParam a key (VK_TBACK), lParam MAKELPARAM(the SHMBOF_*
// options being set, their values).
#define SHCMBM_OVERRIDEKEY (WM_USER + 403)
#define SHMBOF_NODEFAULT 0x00000001u // the key is not handled the usual way
#define SHMBOF_NOTIFY 0x00000002u    // the owner gets WM_HOTKEY for it
// With both options set for VK_TBACK, the Back key reaches the owner as WM_HOTKEY instead of key
// messages: lParam MAKELPARAM(0, VK_TBACK) when pressed, MAKELPARAM(MOD_KEYUP, VK_TBACK) when
// released.
#define MOD_KEYUP 0x1000u

// Hands a Back key that arrived as WM_HOTKEY to the focus window as the key it is (Backspace for
// an edit): WM_KEYDOWN and WM_CHAR on the press, WM_KEYUP on the release.
PLATFORM_API void SHSendBackToFocusWindow(UINT message, WPARAM wparam, LPARAM lparam);

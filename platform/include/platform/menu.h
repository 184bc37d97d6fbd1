#pragma once
// Popup menus: built with CreatePopupMenu and AppendMenuW, shown with TrackPopupMenuEx.
//
// A menu belongs to the process that made it. Its handle carries a generation, so a handle used
// after DestroyMenu fails (ERROR_INVALID_MENU_HANDLE) instead of naming another menu.
//
// Item texts: "&" marks the next character as the mnemonic (drawn underlined; "&&" is an "&"),
// and a tab starts the shortcut text, drawn right-aligned in a column of its own.
#include "platform/window.h"

#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_POPUP_ALREADY_ACTIVE 1446L

#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_STRING 0x0000u
#define MF_ENABLED 0x0000u
#define MF_UNCHECKED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u

PLATFORM_API HMENU CreatePopupMenu();
// With MF_POPUP, `id` is the submenu's handle: the menu takes it over (DestroyMenu destroys it
// with its parent). A separator takes no text. Greyed (or disabled) items cannot be chosen.
PLATFORM_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// -1 for a handle that names no menu.
PLATFORM_API int GetMenuItemCount(HMENU menu);
// Takes an item away (MF_BYPOSITION: `item` is its position, else its command). DeleteMenu also
// destroys the submenu of a popup item; RemoveMenu leaves it to the caller.
PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
PLATFORM_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Destroys the menu and its submenus.
PLATFORM_API BOOL DestroyMenu(HMENU menu);

// ---- showing a popup menu ----
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude; // screen area the menu should not cover (the button that opened it)
};
using LPTPMPARAMS = TPMPARAMS*;

// Shows the menu at a screen point, aligned by the flags, as a topmost window owned by `owner`,
// and runs until an item is chosen or the menu is dismissed. WM_INITMENUPOPUP (wParam: the menu,
// lParam: 0; for a submenu its position) goes to the owner before each menu opens, unless
// TPM_NONOTIFY. With TPM_RETURNCMD the chosen command is returned (0: dismissed); otherwise
// WM_COMMAND with the command is posted to the owner and the result is non-zero when an item was
// chosen. On a Pocket PC the pen chooses (an item is taken when the pen is lifted over it; a tap
// outside the menu dismisses it); on every handheld Up and Down move, Right or Enter opens a
// submenu, Enter chooses, Left or Back closes a submenu and Back dismisses the menu. A WM_QUIT
// the menu takes while it runs dismisses it and is posted again when it ends; WM_CANCELMODE that
// reaches the owner's default procedure dismisses it too.
PLATFORM_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                                   LPTPMPARAMS params);

#pragma once
// The Today screen's side of a Today item: the item description the screen keeps for each loaded
// item, the messages the screen sends its items' windows and the ones it answers for them.
#include "platform/message.h"
#include "platform/types.h"
#include "platform/window_types.h"

// The entry a Today item library exports under ordinal 240 ("ordinal_240" here): it makes the
// item's window as a child of `parent`, or returns null for no item.
#define TODAY_ITEM_ENTRY_ORDINAL 240

// Item kinds in the Today screen's registry; the screen loads libraries of kind TODAY_ITEM_DLL.
#define TODAY_ITEM_DLL 4

// How an item is selected (the "Selectability" value): not at all, by the screen (which draws the
// selection; the action key taps the item at (1, 1)) or by the item (the selection messages).
#define TODAY_SELECTABILITY_NONE 0
#define TODAY_SELECTABILITY_SCREEN 1
#define TODAY_SELECTABILITY_ITEM 2

struct TODAYLISTITEM {
    WCHAR szName[MAX_PATH];
    DWORD type;
    BOOL fEnabled;
    DWORD selectability;
    WCHAR szDLLPath[MAX_PATH];
    HINSTANCE hinstDLL;
    HWND hwndCustom;
    // The item window's height in pixels, kept up to date by the item's refresh answer.
    UINT cyp;
};
using PTODAYLISTITEM = TODAYLISTITEM*;

using PFN_INITIALIZE_CUSTOM_ITEM = HWND (*)(TODAYLISTITEM* item, HWND parent);

// Asked of the screen by an item window (sent to its parent).
#define TODAYM_GETCOLOR (WM_USER + 100)
#define TODAYCOLOR_TEXT 0x10000004
#define TODAYM_DRAWWATERMARK (WM_USER + 101)

// Filled by the item; the screen paints its background for `rc` of `hwnd` into `hdc`.
struct TODAYDRAWWATERMARKINFO {
    HDC hdc;
    RECT rc;
    HWND hwnd;
};

// Sent by the screen to an item window.
#define WM_TODAYCUSTOM_QUERYREFRESHCACHE (WM_USER + 243)
#define WM_TODAYCUSTOM_RECEIVEDSELECTION (WM_USER + 244)
#define WM_TODAYCUSTOM_LOSTSELECTION (WM_USER + 245)
#define WM_TODAYCUSTOM_USERNAVIGATION (WM_USER + 246)
#define WM_TODAYCUSTOM_ACTION (WM_USER + 247)

// WM_WININICHANGE's wParam that makes the Today screen load its items again.
#define TODAY_RELOAD_ITEMS 0xF2

// The shell's manual-reset event, set once the Today screen's window exists.
#define SHELL_API_READY_EVENT u"SYSTEM/ShellAPIReady"

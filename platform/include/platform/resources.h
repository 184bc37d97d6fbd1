#pragma once
// Resources. Programs and libraries built here carry no resource section, so a module hands its
// menu-bar resources to the platform in code, at start, before it makes a bar from them:
//
//     static const MENUBAR_ITEM kMenu[] = {{MF_STRING, 40002, u"New"}};
//     static const MENUBAR_BUTTON kBar[] = {
//         {I_IMAGENONE, 40000, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, u"", nullptr,
//         0}, {I_IMAGENONE, 40001, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, u"Menu",
//          kMenu, 1}};
//     RegisterMenuBarResource(GetModuleHandleW(nullptr), 1117, kBar, 2);
//
// The system library "tapres.dll" holds the shell's own bar 18100: two soft keys, commands 18201
// (left) and 18200 (right), without text.
#include "platform/gdi_types.h"
#include "platform/menubar.h"

#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// An item of a button's popup menu (MF_STRING, MF_GRAYED, MF_CHECKED, MF_SEPARATOR).
struct MENUBAR_ITEM {
    UINT flags;
    UINT id;
    LPCWSTR text;
};

// A button of a menu-bar resource; `items` is a dropdown button's menu.
struct MENUBAR_BUTTON {
    int image; // I_IMAGENONE for none
    int command;
    BYTE state;
    BYTE style;
    LPCWSTR text;
    const MENUBAR_ITEM* items;
    UINT item_count;
};

// Registers (or replaces) menu-bar resource `id` of the module `instance` (null: the program).
// The description is copied. Refused for a null button list with a count, or more than 32
// buttons or 64 items a button.
PLATFORM_API BOOL RegisterMenuBarResource(HINSTANCE instance, UINT id,
                                          const MENUBAR_BUTTON* buttons, UINT count);

// Modules here hold no bitmap resources: null (ERROR_RESOURCE_NAME_NOT_FOUND), which callers take
// as "no images".
PLATFORM_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

#pragma once
// The platform's native popup menus, behind one small interface so that menu trees can be built
// and chosen from without a shell (tests record the calls). The flag values are the platform's.
#include "platform/window_types.h"

#include <string>

namespace ui {

// Entry flags.
inline constexpr UINT kMenuString = 0x0000;
inline constexpr UINT kMenuGrayed = 0x0001;
inline constexpr UINT kMenuChecked = 0x0008;
inline constexpr UINT kMenuPopup = 0x0010;
inline constexpr UINT kMenuSeparator = 0x0800;
inline constexpr UINT kMenuByPosition = 0x0400;

// Tracking flags: horizontal and vertical alignment to the point, and the choice returned.
inline constexpr UINT kTrackLeftAlign = 0x0000;
inline constexpr UINT kTrackCenterAlign = 0x0004;
inline constexpr UINT kTrackRightAlign = 0x0008;
inline constexpr UINT kTrackTopAlign = 0x0000;
inline constexpr UINT kTrackVCenterAlign = 0x0010;
inline constexpr UINT kTrackBottomAlign = 0x0020;
inline constexpr UINT kTrackReturnCommand = 0x0100;

class NativeMenu {
public:
    virtual ~NativeMenu() = default;

    // CreatePopupMenu: an empty popup menu, or none.
    virtual HMENU create_popup_menu() = 0;
    // AppendMenuW: `item` is the command number, or the submenu's handle with kMenuPopup.
    virtual bool append_menu(HMENU menu, UINT flags, UINT_PTR item, const std::u16string& text) = 0;
    // GetMenuItemCount.
    virtual int item_count(HMENU menu) = 0;
    // RemoveMenu by position; a submenu stays alive.
    virtual bool remove_menu(HMENU menu, UINT position) = 0;
    // DeleteMenu by position; a submenu is destroyed with its entry.
    virtual bool delete_menu(HMENU menu, UINT position) = 0;
    // TrackPopupMenuEx with the screen point; with kTrackReturnCommand the chosen command, 0 for
    // none.
    virtual int track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND owner) = 0;
    // DestroyMenu: the menu and its submenus.
    virtual bool destroy_menu(HMENU menu) = 0;
};

// The menus in use: the platform's unless others are installed.
NativeMenu& native_menu();
// Installs `menus` (none: back to the platform's) and returns the previous ones.
NativeMenu* set_native_menu(NativeMenu* menus);

} // namespace ui

#pragma once
// TrackPopupMenuEx for the platform's own callers: the menu bar tells the owner itself that a
// button's menu opens (with the button's command), so the menu's own first notice is left out.
#include "platform/menu.h"

namespace platform::menu {

BOOL track_popup(HMENU menu, UINT flags, POINT at, HWND owner, bool notify_root);
// The owner got WM_CANCELMODE: the menu the thread shows for it closes as if dismissed.
void cancel_popup(HWND owner);

} // namespace platform::menu

#pragma once
// The buttons the shell serves, and the startup folder. The device hands the shell the
// application buttons (Pocket PC) and the hold keys held past the hold time (Smartphone).
#include "platform/types.h"

namespace shell {

// An application button was pressed: its command, read now, is opened; none does nothing.
void press_button(UINT virtual_key);
// A hold key was held: its shortcut in "\Windows" is opened; none does nothing.
void hold_key(UINT virtual_key);
// Whether the key is one of the hold keys.
bool is_hold_key(UINT virtual_key);
// Opens every shortcut of "\Windows\StartUp", in name order.
void open_startup_folder();

} // namespace shell

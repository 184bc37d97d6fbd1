#pragma once
// The control panel's "Remove Programs" page: the applications the installer installed, one a
// row; a tap chooses one, a tap on "Remove" asks and removes it, and says what stayed in use.
#include "device/programs/stand_in/stand_in_window.h"

namespace ctlpnl {

// The Settings page, whose "Remove Programs" row opens the page; or the page itself.
stand_in::Page settings_page(bool remove_programs);

} // namespace ctlpnl

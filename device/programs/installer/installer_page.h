#pragma once
// The installer's page: where the application goes ("Device", or the storage card when there is
// one), and "Install" and "Cancel". Installing says how it went in a box and closes the page.
#include "device/programs/stand_in/stand_in_window.h"

#include <string>

namespace installer {

// The page for `package`, whose application is `application`; `card` is the first storage card's
// folder ("\Storage Card"), or empty. After the page closes, `installed_ok()` tells the outcome.
stand_in::Page installer_page(const std::u16string& package, const std::u16string& application,
                              const std::u16string& card);
bool installed_ok();

} // namespace installer

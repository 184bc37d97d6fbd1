#pragma once
// Questions the Document asks the user with Yes and No buttons.
#include "platform/window_types.h"

#include <string>

// Asks the question in a message box owned by `owner`; true for Yes.
bool ask_yes_no(HWND owner, const std::u16string& caption, const std::u16string& text);

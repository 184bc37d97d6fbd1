#pragma once
// Questions the Document asks the user with Yes and No buttons. Until the forms offer a way to
// ask, a question is shown as a plain message and answered No, so nothing is done on a guess.
#include "platform/window_types.h"

#include <string>

// Asks the question owned by `owner`; true for Yes.
using YesNoCall = bool (*)(HWND owner, const std::u16string& caption, const std::u16string& text);

// Replaces how questions are asked and returns the previous way.
YesNoCall set_yes_no_call(YesNoCall call);

bool ask_yes_no(HWND owner, const std::u16string& caption, const std::u16string& text);

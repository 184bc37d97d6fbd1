#pragma once
// The answers tests queue for the next boxes and dialogs, and what the last box showed.
#include "platform/dialog.h"

#include <optional>
#include <string>

namespace platform::dialog {

std::optional<int> take_box_answer();
std::optional<int> take_dialog_press();
void note_box_shown(const std::u16string& caption, const std::u16string& text, UINT type);

} // namespace platform::dialog

#pragma once
// The answers tests queue for the next boxes, dialogs and file dialogs, and what the last box
// showed.
#include "platform/dialog.h"

#include <optional>
#include <string>

namespace platform::dialog {

std::optional<int> take_box_answer();
std::optional<int> take_dialog_press();
bool file_dialog_answer_queued();
// An answer: a path, or nothing for Cancel; nothing too when none is queued.
std::optional<std::u16string> take_file_dialog_answer();
void note_box_shown(const std::u16string& caption, const std::u16string& text, UINT type);

} // namespace platform::dialog

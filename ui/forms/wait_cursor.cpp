/*
 * The constructor swaps the cursor, the destructor puts the earlier one back.
 */
#include "ui/forms/wait_cursor.h"

namespace ui {

WaitCursor::WaitCursor() : previous_(GetCursor()) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

WaitCursor::~WaitCursor() {
    SetCursor(previous_);
}

} // namespace ui

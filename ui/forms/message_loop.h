#pragma once
// The message loops of modal forms. Each loop belongs to one window and ends only on that
// window's WM_END_MODAL: an end meant for an outer loop is held and posted again once this loop
// is over, and a WM_QUIT ends every loop in turn.
#include "platform/message.h"

namespace ui {

// Dispatches the message; false when it was WM_END_MODAL. On Pocket PC a key press and the
// character it produced go to the window together as one WM_KEY_RESEND.
bool filter_message(const MSG& message);

// Runs until `window` is told to end (any end when none is given) or the thread is told to quit.
void message_loop(HWND window);

// How many loops run on this thread.
int running_loops();

} // namespace ui

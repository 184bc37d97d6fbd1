#pragma once
// The window messages the framework sends itself.
#include "platform/message.h"

namespace ui {

// Pocket PC: a key press re-sent by the message loop; wParam = virtual key, lParam = its
// character or 0.
inline constexpr UINT WM_KEY_RESEND = WM_USER + 2;
// Posted by a closing form to its own window; ends the loop that runs that form.
inline constexpr UINT WM_END_MODAL = WM_USER + 33;
// A text handed over by WM_COPYDATA waits in the form window's queue.
inline constexpr UINT WM_PENDING_STRING = WM_USER + 34;
// Handled like WM_SETTINGCHANGE.
inline constexpr UINT WM_SETTINGCHANGE_ALIAS = WM_USER + 4;

} // namespace ui

#pragma once
// Message boxes that wait for the message loop. A box runs a modal loop of its own; shown while a
// control or its form is still being built, that loop would hand messages to half-made objects.
#include "platform/window_types.h"

#include <string>

namespace ui {

// Shows one box with an OK button, owned by `owner` (none when null).
using MessageBoxCall = void (*)(HWND owner, const std::u16string& caption,
                                const std::u16string& text);

// Replaces how boxes are shown and returns the previous way (null drops them). Until one is set,
// the platform's box shows them, in every program that links the framework.
MessageBoxCall set_message_box_call(MessageBoxCall call);

// Shows the box now, in the way set.
void show_message_box(HWND owner, const std::u16string& caption, const std::u16string& text);

// Queues the box on the calling thread; it shows when that thread next takes its messages. An
// owner window that has gone by then gives a box without owner.
void post_message_box(HWND owner, const std::u16string& caption, const std::u16string& text);

} // namespace ui

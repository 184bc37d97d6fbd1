#pragma once
// The selection on the Today screen, moved by the Up and Down keys. An item of selectability 1
// is selected by the screen, which gives it the selection colour as its background and taps it at
// (1, 1) for the action key; an item of selectability 2 hears the selection messages and keeps keys
// it moves inside by.
#include "platform/window.h"

namespace shell::today {

struct Item;

// The selected item, or null.
Item* selected_item();
void select(int index);
// Up or Down.
void navigate(UINT key);
// The action key.
void act();

} // namespace shell::today

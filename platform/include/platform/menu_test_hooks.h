#pragma once
// Hooks for tests: answering popup menus without a person. Not part of the handheld's interface.
#include "platform/window_types.h"

// The next popup menu this process shows (TrackPopupMenuEx) is answered at once, without a
// window: the item whose shown text (without the "&" marks and the shortcut) is `item_text` is
// chosen, looked for through the menu and its submenus in order, depth first; a null text
// dismisses the menu. An answer naming a greyed item, or no item, is refused: the menu is
// dismissed and the refusal logged. Answers are used in the order given.
PLATFORM_API void PlatformTest_AnswerNextPopup(LPCWSTR item_text);
// Forgets answers not used yet.
PLATFORM_API void PlatformTest_ClearPopupAnswers();
// The screen rectangle of the item at `index` of the open popup menu at `level` (0: the menu
// itself, 1: its open submenu, ...), for a test that drives the menu with the pen. FALSE when no
// such menu or item is open.
PLATFORM_API BOOL PlatformTest_GetPopupItemRect(int level, int index, RECT* rect);

#pragma once
// The program's menu-bar resources and the process-wide pools of their ids. Every menu bar is
// made from a resource of its own id, so at most as many bars of a kind exist as the pool holds.
#include "platform/window_types.h"

#include <optional>

namespace ui {

inline constexpr UINT kToolbarBarIds[] = {117, 118, 119, 120, 121};
inline constexpr UINT kSoftKeyBarIds[] = {1117, 1118, 1119, 1120, 1121};

// Hands the bars' resources to the platform for `instance` (null: the program), once; UI thread
// only. Bars 117-121 hold one button (command 40011, menu "Empty"); bars 1117-1121 two soft
// buttons (40000, and 40001 opening "Menu" with "New", 40002). Their contents are replaced at run
// time.
void register_menu_bar_resources(HINSTANCE instance);

// Takes the last id of the soft-key or the toolbar pool; none when the pool is empty. The first
// use fills the pools.
std::optional<UINT> take_menu_bar_id(bool soft_keys);
// Puts an id back at the end of its pool.
void return_menu_bar_id(bool soft_keys, UINT id);
// How many ids the pool holds now.
int free_menu_bar_ids(bool soft_keys);

} // namespace ui

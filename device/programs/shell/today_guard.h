#pragma once
// Keeps the shell alive whatever a Today item does. While an item's code runs (its entry, or its
// window's procedure), the item is named where a fault can find it: a fault then leaves the item's
// name in a file of the device's private folder before the shell ends, and the shell started again
// skips that item. An entry that does not return within kEntryLimitMs ends the shell the same way.
#include "platform/window.h"

#include <string>

namespace shell::today {

inline constexpr unsigned kEntryLimitMs = 10000;

// At the shell's start: the item a fault ended the last shell in (empty for none), once; the
// handlers and the watchdog are set up from then on.
std::u16string take_item_that_ended_the_shell();

// Names `item` as the one whose code runs, for the life of the object (nested calls restore the
// outer name). `entry` arms the watchdog.
class ItemCall {
public:
    ItemCall(const char16_t* item, bool entry);
    ~ItemCall();
    ItemCall(const ItemCall&) = delete;
    ItemCall& operator=(const ItemCall&) = delete;

private:
    int outer_;
};

// The item's window runs its procedure inside an ItemCall of `item`.
void guard_window(HWND window, const char16_t* item);

} // namespace shell::today

#pragma once
// The Today items the screen holds: each item's description as the item sees it, and the loading
// of the items registered under "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Today\Items".
#include "platform/library.h"
#include "platform/today.h"
#include "platform/window.h"

#include <memory>
#include <vector>

namespace shell::today {

struct Item {
    TODAYLISTITEM list{};
    HMODULE module = nullptr;
    // The item's refresh answers: how many, how many were 1, and the last one.
    int answers = 0;
    int ones = 0;
    LRESULT last = 0;
};

struct Screen {
    HWND desktop = nullptr;
    HANDLE ready = nullptr;
    std::vector<std::unique_ptr<Item>> items;
    int selected = -1;
};

Screen& screen();

// Unloads every item, then loads the registered ones in registry order. An item whose entry
// ended the shell is skipped until `forget_skipped`.
void load_items();
// Each item's windows go before its library; a library whose window outlived that stays loaded.
void unload_items();
void forget_skipped();

} // namespace shell::today

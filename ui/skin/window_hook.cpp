/*
 * Routes a window's messages through a list of hooks kept in one map keyed by window handle. The
 * first attach swaps the window's procedure for window_hook_proc, which looks the window up, runs
 * its hooks and falls back to the saved procedure. The last detach puts that procedure back and
 * drops the map entry, so the map and the swapped procedure must change together.
 */
#include "ui/skin/window_hook.h"

#include "platform/message.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ui {
namespace {

struct HookEntry {
    WNDPROC previous = nullptr;
    std::vector<WindowHook*> hooks;
};

// UI thread only: no lock.
std::map<HWND, HookEntry>& registry() {
    static std::map<HWND, HookEntry> map;
    return map;
}

// Compares pointers without following them, so a hook deleted during a message is skipped and not
// touched.
bool is_hooked_to(HWND window, WindowHook* hook) {
    auto it = registry().find(window);
    return it != registry().end() && std::find(it->second.hooks.begin(), it->second.hooks.end(),
                                               hook) != it->second.hooks.end();
}

} // namespace

WindowHook::~WindowHook() {
    detach();
}

void WindowHook::attach(HWND window) {
    // A hook serves one window at a time, so attaching again leaves the former window first.
    if (window_)
        detach();
    auto& map = registry();
    auto it = map.find(window);
    if (it == map.end()) {
        HookEntry entry;
        entry.previous = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
        it = map.emplace(window, std::move(entry)).first;
        SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&window_hook_proc));
    }
    it->second.hooks.push_back(this);
    window_ = window;
}

void WindowHook::detach() {
    if (!window_)
        return;
    HWND window = window_;
    // Cleared first, so a second detach, such as the destructor's, returns at once.
    window_ = nullptr;
    auto& map = registry();
    auto it = map.find(window);
    if (it == map.end())
        return;
    auto& hooks = it->second.hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), this), hooks.end());
    if (hooks.empty()) {
        SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
        map.erase(it);
    }
}

LRESULT WindowHook::window_proc(UINT, WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT window_hook_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto it = registry().find(window);
    if (it == registry().end())
        return 0;
    // Copied now because a hook that detaches may erase the entry before the final call needs it.
    WNDPROC previous = it->second.previous;
    // Hooks may detach themselves or others, or destroy the window, while they run: walk a copy
    // and skip any hook that has left meanwhile.
    std::vector<WindowHook*> hooks = it->second.hooks;
    bool handled = false;
    LRESULT result = 0;
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) {
        if (!is_hooked_to(window, *hook))
            continue;
        bool pass_on = true;
        LRESULT r = (*hook)->window_proc(message, wparam, lparam, pass_on);
        // An answer does not stop the walk: older hooks still see the message, and if several
        // answer, the oldest one's result is returned.
        if (!pass_on) {
            handled = true;
            result = r;
        }
    }
    if (message == WM_DESTROY) {
        // Looks the entry up again on each pass, since the detach of the last hook erases it.
        while (true) {
            auto entry = registry().find(window);
            if (entry == registry().end() || entry->second.hooks.empty())
                break;
            entry->second.hooks.back()->detach();
        }
    }
    if (handled)
        return result;
    return CallWindowProcW(previous, window, message, wparam, lparam);
}

bool window_has_hooks(HWND window) {
    return registry().count(window) != 0;
}

} // namespace ui

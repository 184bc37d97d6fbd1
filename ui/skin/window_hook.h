#pragma once
// An object that sees a window's messages before the window's own procedure, without owning the
// window. The first hook of a window subclasses it; the last one to leave restores it.
#include "platform/window.h"

namespace ui {

class WindowHook {
public:
    WindowHook() = default;
    virtual ~WindowHook();
    WindowHook(const WindowHook&) = delete;
    WindowHook& operator=(const WindowHook&) = delete;

    void attach(HWND window);
    void detach();
    HWND window() const { return window_; }
    bool attached() const { return window_ != nullptr; }

    // Clearing `pass_on` answers the message with the result.
    virtual LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on);

private:
    HWND window_ = nullptr;
};

// The subclass procedure of hooked windows: every hook, newest first, then the previous
// procedure unless one answered.
LRESULT window_hook_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// For tests: whether the window has hooks recorded.
bool window_has_hooks(HWND window);

} // namespace ui

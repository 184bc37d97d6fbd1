#pragma once
// The window classes that the platform's own windows (bars, popups, line events) use.
#include "platform/errors.h"
#include "platform/window.h"

namespace platform::window {

// Registers a class of the platform's own in this process; one already there counts as done.
inline bool register_private_class(const char16_t* name, WNDPROC proc) {
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.lpszClassName = name;
    return RegisterClassW(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace platform::window

// The shell's navigate-back, "aygshell.dll" ordinal 183: the program in front steps back and the
// program that was in front before it comes forward, else the Desktop.
#include "../library/builtin_libraries.h"
#include "../window/window_server.h"

#include "platform/kernel.h"
#include "platform/window.h"

#include <algorithm>
#include <string>

namespace platform::menubar {
namespace {

constexpr char16_t kDesktopClass[] = u"DesktopExplorerWindow";

bool same_ignoring_case(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return CharLowerCharW(x) == CharLowerCharW(y);
           });
}

// A window of another program that was in front and may come to the front again.
bool may_come_forward(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId())
        return false;
    std::optional<window::TopLevelInfo> info = window::server().info(window);
    return info && info->visible && info->enabled && !info->minimized &&
           !(info->ex_style & (WS_EX_TOPMOST | WS_EX_NOACTIVATE)) && !info->owner &&
           !same_ignoring_case(info->class_name, kDesktopClass);
}

void navigate_back() {
    const HWND current = GetForegroundWindow();
    const std::vector<HWND> order = window::server().top_levels();
    auto below = std::find(order.begin(), order.end(), current);
    below = below == order.end() ? order.begin() : std::next(below);
    for (auto it = below; it != order.end(); ++it) {
        if (may_come_forward(*it)) {
            SetForegroundWindow(*it);
            return;
        }
    }
    // Nothing to go back to: the Desktop, with this program's window out of the way.
    DWORD process = 0;
    if (current && GetWindowThreadProcessId(current, &process) && process == GetCurrentProcessId())
        ShowWindow(current, SW_MINIMIZE);
    if (HWND desktop = FindWindowW(kDesktopClass, nullptr))
        SetForegroundWindow(desktop);
}

const bool registered = library::register_builtin_export(
    u"aygshell.dll", "ordinal_183",
    reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&navigate_back)));

} // namespace
} // namespace platform::menubar

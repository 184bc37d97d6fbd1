#pragma once
// The Today screen of Pocket PC: the Desktop loads the Today items registered under
// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Today\Items", stacks their windows by height, asks them
// every 2 s whether their height changed, answers their colour and background questions, moves a
// selection over them by keys and reloads them on WM_WININICHANGE 0xF2. An item whose entry ended
// the shell is skipped until the next reload, so a broken item never loops.
#include "platform/window.h"

namespace shell {

class TodayScreen {
public:
    // Attaches to the Desktop window: loads the items and sets "SYSTEM/ShellAPIReady".
    static void start(HWND desktop);
    // The Desktop's messages; true when the Today screen answered with `result`.
    static bool handle(HWND desktop, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
};

} // namespace shell

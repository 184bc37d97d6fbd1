// The handheld's shell, "\Windows\shell32.exe": the Desktop under every window, the title
// strip along the top of the screen and the menu-bar strip along the bottom. The device starts it
// when it starts; it ends with the device.
#include "device/programs/shell/bottom_strip.h"
#include "device/programs/shell/desktop_window.h"
#include "device/programs/shell/input_panel_window.h"
#include "device/programs/shell/title_strip.h"

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/program_entry.h"
#include "platform/system.h"

#include <cstdio>
#include <string>

namespace {

bool smartphone() {
    WCHAR text[64] = {};
    SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0);
    return std::u16string(text) == u"SmartPhone";
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    if (!shell::DesktopWindow::register_class(instance) ||
        !shell::TitleStrip::register_class(instance) ||
        !shell::BottomStrip::register_class(instance) ||
        !shell::InputPanelWindow::register_class(instance)) {
        std::fputs("shell: the window classes cannot be registered\n", stderr);
        return 1;
    }
    HWND desktop = shell::DesktopWindow::create(instance);
    // The bottom strip first: the title strip, made last, is the topmost window.
    shell::BottomStrip::create(instance);
    if (!smartphone())
        shell::InputPanelWindow::create(instance);
    HWND strip = shell::TitleStrip::create(instance, smartphone(), desktop);
    if (!desktop || !strip) {
        std::fputs("shell: the desktop or the title strip cannot be made\n", stderr);
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// The handheld's shell, "\Windows\shell32.exe": the Desktop under every window, the title
// strip along the top of the screen with its Start menu, and the menu-bar strip along the
// bottom; it serves the buttons the device hands it. The device starts it when it starts (with
// "--startup": the startup folder's shortcuts are opened) and again whenever it ends.
#include "device/programs/installer/package_install.h"
#include "device/programs/shell/bottom_strip.h"
#include "device/programs/shell/desktop_window.h"
#include "device/programs/shell/hardware_keys.h"
#include "device/programs/shell/input_panel_window.h"
#include "device/programs/shell/start_menu.h"
#include "device/programs/shell/title_strip.h"
#include "device/programs/shell/today_screen.h"
#include "device/server/shell_messages.h"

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

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
    if (!shell::DesktopWindow::register_class(instance) ||
        !shell::TitleStrip::register_class(instance) ||
        !shell::BottomStrip::register_class(instance) ||
        !shell::InputPanelWindow::register_class(instance) ||
        !shell::StartMenu::register_class(instance)) {
        std::fputs("shell: the window classes cannot be registered\n", stderr);
        return 1;
    }
    HWND desktop = shell::DesktopWindow::create(instance);
    // The bottom strip first: the title strip, made last, is the topmost window.
    shell::BottomStrip::create(instance);
    if (!smartphone())
        shell::InputPanelWindow::create(instance);
    // The Start menu under the title strip, which stays the topmost window.
    HWND menu = shell::StartMenu::create(instance);
    HWND strip = shell::TitleStrip::create(instance, smartphone(), desktop);
    if (!desktop || !strip || !menu) {
        std::fputs("shell: the desktop, the title strip or the Start menu cannot be made\n",
                   stderr);
        return 1;
    }
    // An installation a kill cut short is finished first: the Today items it registers are
    // those the Today screen loads.
    std::string install_error;
    if (!installer::finish_interrupted_installs(install_error))
        std::fprintf(stderr, "shell: %s\n", install_error.c_str());
    // On Pocket PC the Desktop is the Today screen; Smartphone's home screen loads no items.
    if (!smartphone())
        shell::TodayScreen::start(desktop);
    const std::u16string startup(device::kStartupArgument,
                                 device::kStartupArgument + sizeof device::kStartupArgument - 1);
    if (command_line && command_line == startup)
        shell::open_startup_folder();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

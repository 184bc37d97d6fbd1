// The handheld's control panel, "\Windows\ctlpnl.exe": started with an applet and its page
// ("cplmain.cpl,4,0"), it shows a window titled with them. Without one it shows the Settings
// page, whose "Remove Programs" (also its own applet name) removes installed programs.
#include "device/programs/ctlpnl/remove_programs_page.h"
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/program_entry.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::u16string applet = command_line;
    if (applet.empty() || applet == u"Remove Programs")
        return stand_in::run_page(ctlpnl::settings_page(!applet.empty()));
    return stand_in::run_window(applet, u"Settings", u"Applet and page: " + applet);
}

// The handheld's control panel, "\Windows\ctlpnl.exe": started with an applet and its page
// ("cplmain.cpl,4,0"), it shows a window titled with them.
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/program_entry.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::u16string applet = command_line;
    if (applet.empty())
        return stand_in::run_window(u"Settings", u"Settings", u"No applet was given.");
    return stand_in::run_window(applet, u"Settings", u"Applet and page: " + applet);
}

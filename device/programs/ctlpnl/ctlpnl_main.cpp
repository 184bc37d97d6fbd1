// The handheld's control panel, "\Windows\ctlpnl.exe": started with an applet and its page
// ("cplmain.cpl,4,0"), it shows a window titled with them.
#include "device/programs/stand_in/stand_in_window.h"

int main(int argc, char** argv) {
    const std::u16string applet = stand_in::command_line(argc, argv);
    if (applet.empty())
        return stand_in::run_window(u"Settings", u"Settings", u"No applet was given.");
    return stand_in::run_window(applet, u"Settings", u"Applet and page: " + applet);
}

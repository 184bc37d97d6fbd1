// The handheld's control panel, "\Windows\ctlpnl.exe": started with an applet and its page
// ("cplmain.cpl,4,0"), it shows a window that names them.
#include "device/programs/stand_in/stand_in_window.h"

int main(int argc, char** argv) {
    const std::u16string applet = stand_in::command_line(argc, argv);
    if (applet.empty())
        return stand_in::run_window(u"Control Panel", u"Control Panel", u"No applet was given.");
    return stand_in::run_window(u"Control Panel: " + applet, u"Control Panel",
                                u"Applet and page: " + applet);
}

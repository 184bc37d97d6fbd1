#pragma once
// What a device root holds for the programs of the handheld: its stand-in system programs in
// "\Windows" (control panel, contrast, backlight, browser, Tap pad, Contacts), each a small
// launcher of the device's own program beside it, and the registry's document classes that open
// web pages (".htm", ".html") with the browser and cabinets (".cab") with the installer. Document
// classes a user changed are kept. A new root also gets the shell's: the Start menu's shortcuts
// (Settings at its top, Internet Explorer, Tap pad and Contacts under "Programs"), an empty
// "\Windows\StartUp", the four hold-key shortcuts "\Windows\Long_*.lnk", and the application
// buttons app1 to app4 (Tap pad, Contacts, Internet Explorer, Backlight) under
// "HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shell\Keys".
#include <string>

namespace device {

class DeviceLog;

// At every start of the elected device; problems are logged.
void set_up_programs(const std::string& root, DeviceLog& log);

} // namespace device

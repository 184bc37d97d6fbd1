#pragma once
// What a device root holds for the programs of the handheld: its stand-in system programs in
// "\Windows" (control panel, contrast, backlight, browser), each a small launcher of the
// device's own program beside it, and the registry's document classes that open web pages
// (".htm", ".html") with the browser and cabinets (".cab") with the installer. Document classes
// a user changed are kept.
#include <string>

namespace device {

class DeviceLog;

// At every start of the elected device; problems are logged.
void set_up_programs(const std::string& root, DeviceLog& log);

} // namespace device

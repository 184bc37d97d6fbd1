#pragma once
// The device's power: the external power line, the battery, the display's power (switched by
// programs through the display driver's escapes; a dark screen while off) and the idle timer
// that programs reset. devicectl drives it:
//   power ac on|off|unknown         the external power line
//   power battery PERCENT|unknown   the battery's charge, 0 to 100
//   power display-escape on|off     whether the display driver offers its power escapes
//   power status                    all of it, and how often programs reset the idle timer
#include <cstdint>

namespace device {

class Server;
class DeviceLog;

// Before the server runs.
void add_power_service(Server& server, DeviceLog& log);
// Its verb: power.
void add_power_verbs();

// Whether the display is switched off: the screen then shows black. False before the service.
bool display_dark();
// Changes whenever the display is switched on or off, so a shown screen is redrawn.
std::uint64_t display_version();

} // namespace device

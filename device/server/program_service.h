#pragma once
// The programs the device's programs start: every start and refusal they report is logged, the
// starts are kept (the newest 1000) for devicectl, and each started or connected process's
// handheld path answers OpenProcess and GetModuleFileNameW of other programs.
//   started    one line per start, oldest first: process id, handheld program, its command line
//              (control characters shown as \xNN) and the process's start time in clock ticks
//              since boot, separated by tabs
#include "device/server/server.h"

#include <string>

namespace device {

class Server;
class DeviceLog;

// Before the server runs.
void add_program_service(Server& server, DeviceLog& log);
// Whether a program started lately still runs and has not connected to the device yet: sync
// waits for it, up to a few seconds after its start.
bool programs_starting(Clock::time_point now);
// Its verb: started.
void add_program_verbs();

} // namespace device

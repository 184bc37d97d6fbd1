#pragma once
// The programs the device's programs start: every start and refusal they report is logged, the
// starts are kept (the newest 1000) for devicectl, and each started or connected process's
// handheld path answers OpenProcess and GetModuleFileNameW of other programs.
//   started    one line per start, oldest first: process id, handheld program and its command
//              line, separated by tabs (control characters in the line shown as \xNN)
#include <string>
#include <sys/types.h>

namespace device {

class Server;
class DeviceLog;

// Before the server runs.
void add_program_service(Server& server, DeviceLog& log);

// When a process began, from /proc, so a reused process id is not taken for the one before;
// 0 when it has ended.
unsigned long long process_start_time(pid_t pid);

} // namespace device

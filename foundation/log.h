#pragma once
// The program log, switched on and off by the registry while the program runs, and the fatal
// report.
#include "foundation/text_stream.h"

namespace os {

// The current log stream, after the switch "Log" under HKEY_CURRENT_USER\Software\Zarni: a change
// this process writes shows at once, another process's within 0.2 s. The log is
// "\Temp\<program>.txt"; once it holds kLogLimitBytes it is moved aside to "\Temp\<program>.1.txt"
// (replacing the one there) and begins anew.
liba::TextOStream& log_stream();

inline constexpr unsigned long long kLogLimitBytes = 1024 * 1024;

// Writes "Gluck: <message> @ <place>", flushes the log and ends the process at once with
// exit code kGluckExitCode.
[[noreturn]] void gluck(const char16_t* place, const char16_t* message);

inline constexpr int kGluckExitCode = 70;

// True once the fatal report has begun; code it calls must not raise it again.
bool fatal_report_running();

} // namespace os

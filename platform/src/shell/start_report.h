#pragma once
// The device keeps a record of every program start and refusal (devicectl started), and learns
// from it the handheld path of each started process.
#include "platform/types.h"

#include <string>
#include <sys/types.h>

namespace platform {

// Tells the device, when one answers, of a start (error 0) or a refusal (pid 0). `program` is the
// handheld program run (or the file asked for), `file` what the caller asked to open.
void report_start(pid_t pid, DWORD error, const std::u16string& program,
                  const std::u16string& command_line, const std::u16string& file);

} // namespace platform

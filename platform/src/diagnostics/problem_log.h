#pragma once
// One line for a call a program got wrong (a stale handle, a refused resource): written to the
// process's error output, which the device keeps in its log for the programs it starts.
#include <string_view>

namespace platform {

void log_problem(std::string_view area, std::string_view text);

} // namespace platform

#pragma once
// The program's two modes: with a command line it replays the macro named there; without one it
// becomes the resident recorder, which records, hands the name over and waits to record again.
#include <string>

namespace stepcaster {

int run_stepcaster(const std::u16string& command_line);

} // namespace stepcaster

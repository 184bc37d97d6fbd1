#pragma once
// When a process began, from /proc, so a reused process id is not taken for the one before.
// Header-only: the tests' helpers that end started programs match starts by it too.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/types.h>

namespace device {

// The start time of process `pid` in clock ticks since boot; 0 when it has ended, is a zombie,
// or `pid` names a thread of another process rather than a process.
inline unsigned long long process_start_time(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream status(folder + "/status");
    bool process = false;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Tgid:", 0) == 0) {
            process = std::stoll(line.substr(5)) == pid;
            break;
        }
    if (!process)
        return 0;
    std::ifstream in(folder + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name, in parentheses, may hold anything: fields are counted after its end.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    char state = 0;
    fields >> state;
    if (state == 'Z' || state == 'X')
        return 0;
    // Fields 4 to 21 come before the start time (field 22).
    for (int i = 4; i <= 21 && fields >> field; ++i) {
    }
    unsigned long long began = 0;
    fields >> began;
    return began;
}

} // namespace device

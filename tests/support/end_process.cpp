/*
 * Sends SIGTERM only after three checks pass in turn: the texts are plain numbers, the start time
 * matches, and the process's environment names this device root; otherwise it returns silently.
 */
#include "tests/support/end_process.h"

#include "device/server/process_start_time.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/types.h>

namespace test_support {

void end_device_program(const std::string& pid, const std::string& began) {
    const char* root = std::getenv("TALKMESH_DEVICE");
    auto number = [](const std::string& text) {
        // At most 18 digits, so the conversions below cannot overflow a 64-bit value and throw.
        return !text.empty() && text.size() < 19 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!root || !number(pid) || !number(began) || std::stoull(began) == 0 ||
        device::process_start_time(pid_t(std::stol(pid))) != std::stoull(began))
        return;
    std::ifstream environ_file("/proc/" + pid + "/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(environ_file)),
                                  std::istreambuf_iterator<char>());
    const std::string entry = std::string("TALKMESH_DEVICE=") + root;
    // Entries are separated by zero bytes and compared whole, so root /tmp/a does not match
    // /tmp/ab. A file that cannot be read gives no entries and so no signal.
    for (std::size_t at = 0; at < environment.size();) {
        const std::size_t end = environment.find('\0', at);
        const std::size_t stop = end == std::string::npos ? environment.size() : end;
        if (environment.compare(at, stop - at, entry) == 0) {
            ::kill(pid_t(std::stol(pid)), SIGTERM);
            return;
        }
        at = stop + 1;
    }
}

} // namespace test_support

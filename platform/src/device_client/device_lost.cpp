/*
 * Writes the last message straight to standard error and leaves through _exit, so no destructors
 * or exit handlers run.
 */
#include "device_lost.h"

#include <unistd.h>

namespace platform::device {

void device_lost(const std::string& root, const char* reason) {
    std::string line = "talkmesh: lost the device of " + root + " (" + reason +
                       "); the program ends: its named mutexes, events and shared memory are "
                       "gone\n";
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        // A failed write only cuts the message short; the process still ends.
        if (n <= 0)
            break;
        p += n;
        left -= std::size_t(n);
    }
    _exit(kDeviceLostExitCode);
}

} // namespace platform::device

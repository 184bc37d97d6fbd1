/*
 * Turns a program's UTF-16 log into plain text by keeping the characters whose high byte is zero;
 * a file that cannot be opened gives an empty string.
 */
#include "tests/device/program_log.h"

#include <fstream>
#include <iterator>

namespace device_test {

std::string program_log(const test_support::TempDeviceRoot& root, const std::string& program) {
    std::ifstream in(root.host_path("\\Temp\\" + program + ".txt"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // Starting at 2 skips the byte-order mark, and i + 1 < size leaves out an odd last byte, as
    // when the program is in the middle of writing.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        if (bytes[i + 1] == 0)
            text += bytes[i];
    return text;
}

} // namespace device_test

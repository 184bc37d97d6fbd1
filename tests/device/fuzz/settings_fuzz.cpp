// The device's settings file: whatever it holds, reading gives valid settings, and writing them
// back gives a file that reads as the same settings.
#include "device/server/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    device::Settings settings = device::settings_from_text(text, problems);
    std::string written = device::settings_text(text, settings);
    std::vector<std::string> again;
    if (!(device::settings_from_text(written, again) == settings) || !again.empty())
        std::abort();
    return 0;
}

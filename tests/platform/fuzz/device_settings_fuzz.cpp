// Feeds arbitrary bytes to the device settings parser: it must never crash, and the items of a
// list must come back trimmed, non-empty and free of commas.
#include "platform/src/device_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::DeviceSettings settings = platform::DeviceSettings::parse(text);
    for (std::string_view key : {"storage_cards", "screen", ""}) {
        settings.value(key);
        for (const std::string& item : settings.list(key)) {
            if (item.empty() || item.find(',') != std::string::npos || item.front() == ' ' ||
                item.back() == ' ')
                std::abort();
        }
    }
    return 0;
}

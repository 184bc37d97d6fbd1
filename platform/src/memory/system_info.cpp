// GetSystemInfo: the page size the device's settings give the handheld.
#include "../device_settings.h"
#include "../files/device_root.h"
#include "platform/memory.h"

#include <charconv>
#include <string>
#include <thread>

namespace {

constexpr DWORD kDefaultPageSize = 4096;

// The settings are read anew on each call. The whole text must be a decimal power of two from 1024
// to 65536: "8192" is taken, while "3000", "4096k" and an empty text give the default.
DWORD page_size_setting() {
    platform::DeviceSettings settings =
        platform::DeviceSettings::read(platform::device_private_dir() + "/settings");
    auto text = settings.value("page_size");
    if (!text)
        return kDefaultPageSize;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // 8192 & 8191 is 0 but 3000 & 2999 is not; zero would pass that test, so it is ruled out
    // first.
    bool power_of_two = value != 0 && (value & (value - 1)) == 0;
    if (error != std::errc() || end != text->data() + text->size() || !power_of_two ||
        value < 1024 || value > 65536)
        return kDefaultPageSize;
    return value;
}

} // namespace

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    info->dwPageSize = page_size_setting();
    info->dwAllocationGranularity = 64 * 1024;
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency gives 0 when the count is unknown.
    info->dwNumberOfProcessors = cores ? cores : 1;
}

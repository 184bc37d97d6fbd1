// Feeds arbitrary bytes to the calibration readers: the override file (with the device name
// taken from its first line, so pairs match) and "CalibrationData".
#include "recorder/calibration.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view oem = text.substr(0, text.find('\n'));
    (void)stepcaster::override_points(text, oem);
    std::u16string wide;
    for (unsigned char c : text)
        wide += char16_t(c);
    for (unsigned orientation : {0u, 1u, 2u, 4u})
        (void)stepcaster::calibration_for(wide, orientation, 240, 320, text, oem);
    return 0;
}

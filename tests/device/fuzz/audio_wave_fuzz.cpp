// Fuzzes the device's reader of microphone scripts: a file it accepts must convert to the
// microphone's format without reading outside its samples.
#include "device/server/audio_convert.h"
#include "device/server/audio_wave_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto wave = device::parse_wave(data, size, error);
    if (!wave) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::uint32_t align = wave->format.block_align();
    if (align == 0 || wave->samples.size() % align != 0 || wave->samples.size() > size)
        std::abort();
    const auto samples = device::to_voice_samples(*wave);
    const std::uint64_t frames = wave->samples.size() / align;
    if (samples.size() != frames * 22050 / wave->format.rate)
        std::abort();
    return 0;
}

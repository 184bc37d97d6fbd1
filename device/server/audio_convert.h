#pragma once
// Turns PCM of any channel count, 8 to 32 bits and any rate into the microphone's 22,050 Hz
// 16-bit mono: channels averaged, samples scaled to 16 bits, rate changed by linear
// interpolation. Audio already in that format passes unchanged.
#include "device/server/audio_wave_file.h"

#include <cstdint>
#include <vector>

namespace device {

inline constexpr AudioFormat kVoiceFormat{1, 16, 22050};

std::vector<std::int16_t> to_voice_samples(const WaveData& wave);

} // namespace device

#pragma once
// The shape of PCM audio: channels, bits per sample and sample rate.
#include <cstdint>

namespace voice {

struct PcmFormat {
    uint32_t channels = 0;
    uint32_t bits_per_sample = 0;
    uint32_t sample_rate = 0;

    uint32_t bytes_per_sample() const { return (bits_per_sample + 7) / 8; }
    uint32_t block_align() const { return channels * bytes_per_sample(); }

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// What the system records and plays: mono, 16-bit signed little-endian, 22,050 Hz.
inline constexpr PcmFormat kVoiceFormat{1, 16, 22050};

} // namespace voice

#pragma once
// Reading 16-bit little-endian PCM out of byte buffers of any alignment.
#include <cstdint>

namespace voice {

inline int16_t pcm_sample(const uint8_t* bytes, int index) {
    const uint8_t* p = bytes + 2 * static_cast<int64_t>(index);
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline void pcm_samples(const uint8_t* bytes, int count, int16_t* out) {
    for (int i = 0; i < count; ++i)
        out[i] = pcm_sample(bytes, i);
}

} // namespace voice

#pragma once
// A block of PCM audio passed by value: copies share the bytes until one of them writes.
#include "voice/pcm_format.h"

#include "foundation/byte_buffer.h"

namespace voice {

struct PcmBuffer {
    liba::ByteBuffer data;
    uint32_t channels = 0;
    uint32_t bits_per_sample = 0;
    uint32_t sample_rate = 0;

    // The empty buffer: no bytes, every format field 0.
    PcmBuffer() = default;
    PcmBuffer(const liba::ByteBuffer& bytes, const PcmFormat& format)
        : data(bytes), channels(format.channels), bits_per_sample(format.bits_per_sample),
          sample_rate(format.sample_rate) {}

    PcmFormat format() const { return {channels, bits_per_sample, sample_rate}; }
    int size() const { return data.size(); }
    bool is_empty() const { return data.size() == 0; }
    // Whole frames held; 0 for a format without a block size.
    int frames() const;
};

} // namespace voice

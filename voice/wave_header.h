#pragma once
// The header of a RIFF/WAVE PCM file: reading it from any RIFF layout with a "fmt " chunk first,
// and writing the canonical 44-byte form.
#include "voice/pcm_format.h"

namespace liba {
class ResourceReader;
class ResourceWriter;
} // namespace liba

namespace voice {

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint32_t kCanonicalDataOffset = 44;

struct WaveHeader {
    uint32_t channels = 0;
    uint32_t bits_per_sample = 0;
    uint32_t sample_rate = 0;
    uint16_t format_tag = kWaveFormatPcm;
    uint32_t byte_rate = 0;
    uint16_t block_align = 0;
    uint32_t riff_size = 0;
    uint32_t fmt_size = 16;
    uint32_t data_size = 0;
    uint32_t data_offset = kCanonicalDataOffset;

    PcmFormat format() const { return {channels, bits_per_sample, sample_rate}; }
    // Takes the format of the audio to write, with block align and byte rate to match.
    void set_format(const PcmFormat& format);

    // Reads from the reader's current position. On failure returns a short English reason that
    // says what is wrong with the file; on success returns null and the reader is positioned at
    // the first byte of the samples.
    const char* read(liba::ResourceReader& reader);
    // Writes the 44-byte header at the writer's current position; false on a short write.
    bool write(liba::ResourceWriter& writer) const;
};

} // namespace voice

/*
 * Works in two passes: each frame is mixed down to one 16-bit sample, then the mono run is
 * resampled to the voice rate. The second pass is skipped when the rate already matches, and a
 * tail shorter than a whole frame is ignored.
 */
#include "device/server/audio_convert.h"

namespace device {
namespace {

// One sample as a 16-bit value.
std::int32_t sample16(const std::uint8_t* p, std::uint32_t bits) {
    // 8-bit samples are unsigned around 128, wider ones signed little-endian. The 24-bit bytes go
    // into the top of the word so that their sign reaches bit 31: 00 00 80 gives -32768.
    switch (bits) {
    case 8:
        return (std::int32_t(p[0]) - 128) * 256;
    case 16:
        return std::int16_t(p[0] | (p[1] << 8));
    case 24:
        return std::int32_t(std::uint32_t(p[0] << 8 | p[1] << 16 | std::uint32_t(p[2]) << 24)) >>
               16;
    default:
        return std::int32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24) >> 16;
    }
}

} // namespace

std::vector<std::int16_t> to_voice_samples(const WaveData& wave) {
    const AudioFormat& f = wave.format;
    const std::uint32_t align = f.block_align();
    const std::uint32_t step = (f.bits + 7) / 8;
    // Both values are divisors below.
    if (align == 0 || f.rate == 0)
        return {};
    const std::size_t frames = wave.samples.size() / align;
    std::vector<std::int16_t> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        std::int64_t sum = 0;
        for (std::uint32_t c = 0; c < f.channels; ++c)
            sum += sample16(wave.samples.data() + i * align + c * step, f.bits);
        mono[i] = std::int16_t(sum / std::int64_t(f.channels));
    }
    if (f.rate == kVoiceFormat.rate || frames == 0)
        return mono;
    // Output sample n sits at input position n * rate / 22050, in 1/65536 steps.
    const std::size_t out_frames =
        std::size_t((std::uint64_t(frames) * kVoiceFormat.rate) / f.rate);
    std::vector<std::int16_t> out(out_frames);
    for (std::size_t n = 0; n < out_frames; ++n) {
        // At 11025 Hz, n = 1 gives 32768: i = 0 and halfway to the next sample.
        const std::uint64_t pos = (std::uint64_t(n) * f.rate << 16) / kVoiceFormat.rate;
        const std::size_t i = std::size_t(pos >> 16);
        const std::int64_t frac = std::int64_t(pos & 0xFFFF);
        const std::int64_t a = mono[i];
        // The last sample has no right-hand neighbour, so it is held.
        const std::int64_t b = i + 1 < frames ? mono[i + 1] : mono[i];
        out[n] = std::int16_t(a + ((b - a) * frac >> 16));
    }
    return out;
}

} // namespace device

/*
 * Builds a recording by appending samples to one vector, each builder method returning the object
 * so that calls can be chained. The random state runs on from call to call, so the same seed and
 * the same order of calls give the same samples. The sine phase advances only while tones or
 * chords are written, so a tone after silence takes up where the last one stopped.
 */
#include "tests/voice/synthetic_audio.h"

#include "voice/twiddle_tables.h"

#include <algorithm>

namespace voice_test {

namespace {

int16_t to_sample(int64_t x) {
    return static_cast<int16_t>(std::clamp<int64_t>(x, -32768, 32767));
}

} // namespace

// The remainder covers 2 * amplitude + 1 values before the shift: an amplitude of 20 gives 0..40,
// then -20..20. A state of 0 stays 0 for good, so a seed of 0 would give -amplitude on every call.
int32_t SyntheticAudio::random(int amplitude) {
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int32_t>(state_ % (2 * static_cast<uint32_t>(amplitude) + 1)) - amplitude;
}

int32_t SyntheticAudio::sine(int bin, int64_t n, int amplitude) {
    // The twiddle table holds sin(m * pi / 256) for m = 0..255 in 2^25 fixed point, and
    // 2 pi * bin * n / 512 = (bin * n) * pi / 256.
    const int m = static_cast<int>((bin * n) % 512);
    const auto& table = voice::twiddle_tables().sin;
    // The second half of the turn is the first half negated. For bin 64, n = 2 gives m = 128 and
    // the full amplitude, and n = 6 gives m = 384, which reads entry 128 and negates it. A
    // negative bin or n would index before the table.
    const int64_t s = m < 256 ? table[m] : -static_cast<int64_t>(table[m - 256]);
    return static_cast<int32_t>((s * amplitude) >> 25);
}

SyntheticAudio& SyntheticAudio::silence(int samples, int amplitude) {
    for (int i = 0; i < samples; ++i)
        samples_.push_back(to_sample(amplitude > 0 ? random(amplitude) : 0));
    return *this;
}

SyntheticAudio& SyntheticAudio::tone(int samples, int bin, int amplitude) {
    return chord(samples, {bin}, amplitude);
}

SyntheticAudio& SyntheticAudio::chord(int samples, const std::vector<int>& bins, int amplitude) {
    for (int i = 0; i < samples; ++i, ++phase_) {
        // Summed in 64 bits and clamped once at the end, so a loud chord flattens at the rails
        // instead of wrapping round.
        int64_t x = 0;
        for (int bin : bins)
            x += sine(bin, phase_, amplitude);
        samples_.push_back(to_sample(x));
    }
    return *this;
}

SyntheticAudio& SyntheticAudio::noise(int samples, int amplitude) {
    for (int i = 0; i < samples; ++i)
        samples_.push_back(to_sample(random(amplitude)));
    return *this;
}

SyntheticAudio& SyntheticAudio::clipped(int samples, int period) {
    // An odd period gives the extra sample to the low half: 5 makes 2 high and 3 low. The period
    // must not be 0.
    for (int i = 0; i < samples; ++i)
        samples_.push_back((i % period) < period / 2 ? 32767 : -32768);
    return *this;
}

std::vector<uint8_t> SyntheticAudio::bytes() const {
    std::vector<uint8_t> out;
    out.reserve(2 * samples_.size());
    for (int16_t s : samples_) {
        // Going through the unsigned type makes the bytes of a negative sample plain: -2 becomes
        // 0xFFFE, written as FE FF.
        const auto u = static_cast<uint16_t>(s);
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

} // namespace voice_test

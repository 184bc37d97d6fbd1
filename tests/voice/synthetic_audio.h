#pragma once
// Recordings made in code, with integer arithmetic only so that they are the same everywhere:
// silence with a little noise, pure tones at an FFT bin, and noise bursts.
#include <cstdint>
#include <vector>

namespace voice_test {

inline constexpr int kSampleRate = 22050;

class SyntheticAudio {
public:
    explicit SyntheticAudio(uint32_t seed = 1) : state_(seed) {}

    // Faint noise of at most +-amplitude.
    SyntheticAudio& silence(int samples, int amplitude = 20);
    // A sine of `bin` cycles per 512 samples (bin * 43.07 Hz).
    SyntheticAudio& tone(int samples, int bin, int amplitude);
    // Several sines at once, each of `amplitude`.
    SyntheticAudio& chord(int samples, const std::vector<int>& bins, int amplitude);
    // Uniform white noise of at most +-amplitude.
    SyntheticAudio& noise(int samples, int amplitude);
    // A square wave between the two rails, period `period` samples.
    SyntheticAudio& clipped(int samples, int period);

    const std::vector<int16_t>& samples() const { return samples_; }
    // The samples as 16-bit little-endian bytes.
    std::vector<uint8_t> bytes() const;
    int byte_length() const { return static_cast<int>(2 * samples_.size()); }

private:
    int32_t random(int amplitude);
    // sin(2 pi * bin * n / 512) * amplitude in integers.
    static int32_t sine(int bin, int64_t n, int amplitude);

    std::vector<int16_t> samples_;
    uint32_t state_;
    int64_t phase_ = 0;
};

} // namespace voice_test

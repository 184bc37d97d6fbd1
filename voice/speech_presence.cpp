#include "voice/speech_presence.h"

#include "voice/endpoints.h"
#include "voice/pcm_samples.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace voice {

namespace {

// The loudest part must be this many times the noise floor (about 10 dB)...
constexpr int64_t kClearRatio = 3;
// ... and at least this loud (about -54 dB of full scale): a muted microphone's stray bits are
// no speech.
constexpr int32_t kQuietestSpeech = 64;
// The noise floor is the level that this share of the windows stays below.
constexpr int kFloorPercent = 10;

} // namespace

bool speech_stands_out(const void* recording, int byte_length) {
    if (!recording || byte_length <= 0)
        return false;
    const int total = byte_length / 2;
    const int windows = total / kPeakStep - 1;
    if (windows < 1)
        return false;
    std::vector<int16_t> samples(static_cast<size_t>(total));
    pcm_samples(static_cast<const uint8_t*>(recording), total, samples.data());
    std::vector<int32_t> peaks = smooth_peaks(window_peaks(samples.data(), windows));
    const int32_t loudest = *std::max_element(peaks.begin(), peaks.end());
    const auto floor_at = peaks.begin() + std::ptrdiff_t(peaks.size() * kFloorPercent / 100);
    std::nth_element(peaks.begin(), floor_at, peaks.end());
    const int32_t noise_floor = *floor_at;
    return loudest >= kQuietestSpeech && int64_t(loudest) > kClearRatio * noise_floor;
}

} // namespace voice

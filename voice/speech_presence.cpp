#include "voice/speech_presence.h"

#include "voice/endpoints.h"
#include "voice/pcm_samples.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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
// The windows at the end that are looked at: about 40 ms, each smoothed over 40 ms before it.
constexpr int kEndWindows = 8;
// The endpoint rule takes levels under a sixteenth of the loudest for noise.
constexpr int32_t kSpeechShare = 16;

// The smoothed window peaks of a recording; empty when it is too short to measure.
std::vector<int32_t> smoothed_levels(const void* recording, int byte_length) {
    if (!recording || byte_length <= 0)
        return {};
    const int total = byte_length / 2;
    const int windows = total / kPeakStep - 1;
    if (windows < 1)
        return {};
    std::vector<int16_t> samples(static_cast<size_t>(total));
    pcm_samples(static_cast<const uint8_t*>(recording), total, samples.data());
    return smooth_peaks(window_peaks(samples.data(), windows));
}

// The level that kFloorPercent of the windows stay below.
int32_t noise_floor_of(std::vector<int32_t> peaks) {
    const auto floor_at = peaks.begin() + std::ptrdiff_t(peaks.size() * kFloorPercent / 100);
    std::nth_element(peaks.begin(), floor_at, peaks.end());
    return *floor_at;
}

bool stands_out(int32_t level, int32_t noise_floor) {
    return level >= kQuietestSpeech && int64_t(level) > kClearRatio * noise_floor;
}

} // namespace

bool speech_stands_out(const void* recording, int byte_length) {
    const std::vector<int32_t> peaks = smoothed_levels(recording, byte_length);
    if (peaks.empty())
        return false;
    const int32_t loudest = *std::max_element(peaks.begin(), peaks.end());
    return stands_out(loudest, noise_floor_of(peaks));
}

bool speech_runs_to_end(const void* recording, int byte_length) {
    const std::vector<int32_t> peaks = smoothed_levels(recording, byte_length);
    if (peaks.empty())
        return false;
    const int32_t loudest = *std::max_element(peaks.begin(), peaks.end());
    const int32_t noise_floor = noise_floor_of(peaks);
    if (!stands_out(loudest, noise_floor))
        return false;
    const auto tail = peaks.end() - std::min<std::ptrdiff_t>(kEndWindows, std::ssize(peaks));
    const int32_t end_level = *std::max_element(tail, peaks.end());
    return stands_out(end_level, noise_floor) && int64_t(end_level) * kSpeechShare >= loudest;
}

} // namespace voice

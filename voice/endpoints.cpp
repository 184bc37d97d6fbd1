/*
 * Locates speech by its loudness over time and extracts features from that stretch. find_endpoints
 * measures window peaks, smooths them, subtracts an estimated noise floor and finds the centre of
 * the remaining energy. The energy on each side of the centre then sets how far the range reaches,
 * and a margin is added before the frames are computed. Positions are window indexes until the
 * range is converted to samples, and bytes at the very end.
 */
#include "voice/endpoints.h"

#include "voice/pcm_samples.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace voice {

namespace {

// About 0.4 s of margin kept around the detected speech.
constexpr int kMarginSamples = 8815;
// Windows on each side of the centre that are weighed.
constexpr int kReach = 200;
// Windows next to the centre that count for neither side.
constexpr int kCore = 20;
constexpr int kBins = 32;

} // namespace

// The caller must supply (window_count + 1) * 110 samples, because the last window reaches one
// step past its successor's start.
std::vector<int32_t> window_peaks(const int16_t* samples, int window_count) {
    std::vector<int32_t> peaks(static_cast<size_t>(std::max(window_count, 0)));
    for (int w = 0; w < window_count; ++w) {
        const int16_t* x = samples + static_cast<int64_t>(w) * kPeakStep;
        int32_t sum = 0;
        for (int i = 0; i < kPeakWindow; ++i)
            sum += x[i];
        const int32_t mean = sum / kPeakWindow;
        // Full-scale input is 65,535 away from the far rail, so this needs more than 16 bits.
        int32_t peak = 0;
        for (int i = 0; i < kPeakWindow; ++i)
            peak = std::max(peak, std::abs(x[i] - mean));
        peaks[w] = peak;
    }
    return peaks;
}

std::vector<int32_t> smooth_peaks(const std::vector<int32_t>& peaks) {
    const int count = static_cast<int>(peaks.size());
    std::vector<int32_t> smoothed(peaks.size());
    for (int w = 0; w < count; ++w) {
        int64_t sum = 0;
        int n = 0;
        // Window w itself is counted here, so n is at least 1 in the division below.
        for (int k = w; k <= w + 7 && k < count; ++k, ++n)
            sum += peaks[k];
        for (int k = w - 1; k >= w - 7 && k >= 1; --k, ++n)
            sum += peaks[k];
        smoothed[w] = static_cast<int32_t>(sum / n);
    }
    return smoothed;
}

TagVariant find_endpoints(const void* recording, int byte_length, int hop, int& start_byte,
                          int& end_byte) {
    if (!recording || byte_length <= 0 || hop <= 0)
        return TagVariant();
    const int total = byte_length / 2;
    const int windows = total / kPeakStep;
    // One fewer than the steps, so the last window stays inside: 1,000 samples give 9 steps and 8
    // windows, the last ending at 990.
    const int W = windows - 1;
    if (W < 1)
        return TagVariant();

    std::vector<int16_t> samples(static_cast<size_t>(total));
    pcm_samples(static_cast<const uint8_t*>(recording), total, samples.data());

    std::vector<int32_t> peak = smooth_peaks(window_peaks(samples.data(), W));

    int32_t max = 0;
    int b = 0;
    for (int w = 0; w < W; ++w)
        if (peak[w] > max) {
            max = peak[w];
            b = w;
        }

    // The noise floor: the most common low level, plus a sixteenth of the loudest.
    const int32_t c = max > kBins ? max / kBins : 1;
    std::array<int, kBins> histogram{};
    // The clamp takes in the loudest windows: with a maximum of 3,200, c is 100 and level 32 goes
    // into bin 31.
    for (int32_t p : peak)
        ++histogram[std::clamp(p / c, 0, kBins - 1)];
    int e = 0;
    // Searches the lower half alone, so a long loud passage cannot pass for noise. If bin 2 wins
    // in that example, the floor is 200 + 200 = 400.
    for (int i = 1; i < kBins / 2; ++i)
        if (histogram[i] > histogram[e])
            e = i;
    const int32_t noise_floor = c * e + max / 16;
    for (int32_t& p : peak)
        p = p < noise_floor ? 0 : p - noise_floor;

    // Caps a window's weight at half the loudest height, here 1,400, so that a short bang counts
    // little more than steady speech. At least 1, since it divides the sums below.
    int32_t g = (max - noise_floor) / 2;
    if (g <= 0)
        g = 1;
    auto v = [&](int w) { return static_cast<int64_t>(std::min(peak[w], g)); };

    int64_t weighted = 0;
    int64_t weight = 0;
    for (int w = std::max(b - kReach, 0); w <= std::min(b + kReach, W - 1); ++w) {
        weighted += w * v(w);
        weight += v(w);
    }
    // With no weight left, the centre stays at the loudest window.
    if (weight != 0)
        b = static_cast<int>(weighted / weight);

    int64_t left_sum = 0;
    for (int w = std::max(b - kReach, 0); w < b - kCore; ++w)
        left_sum += v(w);
    int64_t right_sum = 0;
    for (int w = b + kCore + 1; w <= std::min(b + kReach, W - 1); ++w)
        right_sum += v(w);
    // Dividing by the cap turns the energy into a number of full-strength windows, so gaps in the
    // speech shorten the reach.
    const int64_t left = left_sum / g;
    const int64_t right = right_sum / g;

    // With b = 300 and left = 60, the start is 240 * 110 - 8,815 = sample 17,585.
    const int64_t start = std::max<int64_t>((b - left) * kPeakStep - kMarginSamples, 0);
    const int64_t end = std::min<int64_t>((b + right) * kPeakStep + kMarginSamples, total);
    if (start > end)
        return TagVariant();
    start_byte = static_cast<int>(2 * start);
    end_byte = static_cast<int>(2 * end);

    TagVariant variant;
    // A range shorter than one frame still reports its offsets, but has no features.
    if (end - start >= kFrameSamples) {
        const int64_t frames = (end - start - kFrameSamples) / hop + 1;
        variant.raw.reserve(static_cast<size_t>(frames));
        for (int64_t k = 0; k < frames; ++k)
            variant.raw.push_back(band_features(samples.data() + start + k * hop));
        variant.frame_count = static_cast<int32_t>(frames);
    }
    return variant;
}

} // namespace voice

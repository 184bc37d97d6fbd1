#pragma once
// One frame of the recogniser's features: energy-weighted magnitudes of four frequency bands.
#include <array>
#include <cstdint>

namespace voice {

inline constexpr int kBandCount = 4;
inline constexpr int kFrameSamples = 512;
// Frames of a stream or an utterance start every 384 samples (about 17.4 ms at 22,050 Hz).
inline constexpr int kFrameHop = 384;

using FeatureFrame = std::array<int32_t, kBandCount>;

// FFT bins per band, taken consecutively from bin 0: bins 0-14, 15-29, 30-44 and 45-134.
inline constexpr std::array<int, kBandCount> kBandBins = {15, 15, 15, 90};

// Features of the 512 samples at `samples`.
FeatureFrame band_features(const int16_t* samples);

} // namespace voice

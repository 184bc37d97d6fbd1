#pragma once
// Endpoint detection: finds the spoken part of a recording from the peaks of 10 ms windows and
// takes band features of it.
#include "voice/tag_variant.h"

#include <cstdint>
#include <vector>

namespace voice {

// Analysis windows are 220 samples long and start every 110 samples.
inline constexpr int kPeakWindow = 220;
inline constexpr int kPeakStep = 110;

// Peak of each analysis window of `samples` (`window_count` windows): the largest distance from
// the window's mean.
std::vector<int32_t> window_peaks(const int16_t* samples, int window_count);

// Averages each peak with the next seven and the previous seven (never window 0 on the earlier
// side), always from the unsmoothed peaks.
std::vector<int32_t> smooth_peaks(const std::vector<int32_t>& peaks);

// Features of the spoken part of a recording (16-bit little-endian samples), one frame every
// `hop` samples: raw features only. On a found range writes its byte offsets to start_byte and
// end_byte; otherwise leaves them unchanged.
TagVariant find_endpoints(const void* recording, int byte_length, int hop, int& start_byte,
                          int& end_byte);

} // namespace voice

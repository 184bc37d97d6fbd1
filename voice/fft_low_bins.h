#pragma once
// The low bins of the recogniser's 512-point FFT over real samples: the same values as fft512,
// bit for bit, with only the butterflies those bins need.
#include "voice/vector_kernel.h"

#include <cstdint>

namespace voice {

// Bins 0..134: every bin a band feature reads.
inline constexpr int kLowBins = 135;

struct LowBins {
    int64_t re[kLowBins];
    int64_t im[kLowBins];
};

// fft512 of the 512 samples at `samples` (imaginary parts zero), bins 0..134, on the best usable
// kernel or on `kernel`, which must be usable.
void fft512_low_bins(const int16_t* samples, LowBins& out);
void fft512_low_bins(const int16_t* samples, LowBins& out, Kernel kernel);

} // namespace voice

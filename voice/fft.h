#pragma once
// The recogniser's 512-point complex FFT in fixed point.
#include <cstdint>

namespace voice {

inline constexpr int kFftSize = 512;

// Replaces re/im (512 values each) with their unnormalised forward DFT, up to fixed-point
// truncation. Inputs are expected to be 16-bit sample values; the arithmetic has headroom for
// exactly that range.
void fft512(int64_t* re, int64_t* im);

} // namespace voice

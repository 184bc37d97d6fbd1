#pragma once
// What the kernels of fft512_low_bins share: the rotation factors in the order the stages read
// them, and the last two stages, which need no multiplication and only the wanted outputs.
#include "voice/fft_low_bins.h"

#include <cstdint>

namespace voice::fft_steps {

// The working values carry 13 extra fraction bits; rotation factors have 25.
inline constexpr int kScaleBits = 13;
inline constexpr int kTwiddleBits = 25;

// Stage k (span 512 >> k) of the decimation in frequency uses cos/sin of i * step for
// i < half = 256 >> k; they are stored from offset 512 - 2 * half, for the stages that multiply
// (half 256 down to 4).
inline constexpr int kTwiddleCount = 508;
inline constexpr int twiddle_offset(int half) {
    return 512 - 2 * half;
}

struct StageTwiddles {
    alignas(32) int64_t cos[kTwiddleCount];
    alignas(32) int64_t sin[kTwiddleCount];
};

const StageTwiddles& stage_twiddles();

// The stages of span 4 and 2 on re/im (after the stage of span 8), then the wanted bins in bin
// order, fraction bits dropped.
void finish(const int64_t* re, const int64_t* im, LowBins& out);

#if defined(__x86_64__)
void fft512_low_bins_avx2(const int16_t* samples, LowBins& out);
#endif

} // namespace voice::fft_steps

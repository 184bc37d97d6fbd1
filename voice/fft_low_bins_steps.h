#pragma once
// What the kernels of fft512_low_bins share: the rotation factors in the order the stages read
// them, and where the last stages leave each wanted bin.
#include "voice/fft_low_bins.h"

#include <array>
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

// Bit-reversed 5-bit numbers: the last stages leave bin 4 bitrev5(m) + r (r < 4) in group
// m + 32 bitrev2(r) of four positions.
inline constexpr std::array<uint8_t, 32> kBitReversed5 = [] {
    std::array<uint8_t, 32> r{};
    for (int m = 0; m < 32; ++m) {
        int v = 0;
        for (int b = 0; b < 5; ++b)
            v |= ((m >> b) & 1) << (4 - b);
        r[m] = static_cast<uint8_t>(v);
    }
    return r;
}();

#if defined(__x86_64__)
void fft512_low_bins_avx2(const int16_t* samples, LowBins& out);
#endif

} // namespace voice::fft_steps

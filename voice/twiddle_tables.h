#pragma once
// The FFT's rotation factors: cos and sin of i * pi / 256 in 2^25 fixed point, i = 0..255.
#include <array>
#include <cstdint>

namespace voice {

struct TwiddleTables {
    std::array<int32_t, 256> cos;
    std::array<int32_t, 256> sin;
};

// Built on first use, once per process, and never written again, so any thread may read it.
const TwiddleTables& twiddle_tables();

} // namespace voice

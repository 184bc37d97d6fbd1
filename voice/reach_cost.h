#pragma once
// The core of matching: how far each template frame is from the nearest of the window frames it
// may meet.
#include "voice/tag_variant.h"
#include "voice/vector_kernel.h"

#include <array>
#include <cstdint>

namespace voice {

// Frames of the window a template frame may meet: the same one and the next two.
inline constexpr int kReach = 3;

using ScaledFrame = std::array<int32_t, kBandCount>;

// True when every normalised value of `t` lies within +-16384, so that a frame's squared
// distance from a window frame (values 0..kNormMax) fits 31 bits, as the vector kernel needs.
bool fits_vector_kernel(const TagVariant& t);

// The sum over template frames j in [first, end) of the least squared distance between norm[j]
// and window frames j, j + 1 and j + 2.
int64_t reach_cost(const ScaledFrame* window, const NormFrame* norm, int first, int end,
                   Kernel kernel);

#if defined(__x86_64__)
int64_t reach_cost_avx2(const ScaledFrame* window, const NormFrame* norm, int first, int end);
#endif

} // namespace voice

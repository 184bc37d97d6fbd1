#pragma once
// The core of matching: a window of history frames normalised, and how far each template frame
// is from the nearest of the window frames it may meet.
#include "voice/band_features.h"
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

// Frames 0..frames-1 of the window `x` normalised into `w`: each band's value less the window's
// least, times kNormMax, divided by `norm` (1 up to 2^32), at most kNormMax. False, with `w` partly
// written, when the window is rejected: its squared distance from the template `norm_frames` on
// bands 0 and 2 reaches `reject`.
bool scale_window(const FeatureFrame* x, const FeatureFrame& least, int64_t norm,
                  const NormFrame* norm_frames, int frames, int64_t reject, ScaledFrame* w,
                  Kernel kernel);

// The sum over template frames j in [first, end) of the least squared distance between norm[j]
// and window frames j, j + 1 and j + 2.
int64_t reach_cost(const ScaledFrame* window, const NormFrame* norm, int first, int end,
                   Kernel kernel);

#if defined(__x86_64__)
bool scale_window_avx2(const FeatureFrame* x, const FeatureFrame& least, int64_t norm,
                       const NormFrame* norm_frames, int frames, int64_t reject, ScaledFrame* w);
int64_t reach_cost_avx2(const ScaledFrame* window, const NormFrame* norm, int first, int end);
#endif

} // namespace voice

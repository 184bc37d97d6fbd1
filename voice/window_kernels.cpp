/*
 * Scales a window of feature frames to a template's range and measures how far the two are apart,
 * in plain 64-bit integer arithmetic or, on x86-64, by handing over to the AVX2 versions.
 * scale_window() fills the scaled frames and can reject a window early; reach_cost() then works on
 * frames scaled that way.
 */
#include "voice/window_kernels.h"

#include <algorithm>

namespace voice {

bool fits_vector_kernel(const TagVariant& t) {
    for (int j = 0; j < t.frame_count; ++j)
        for (int16_t v : t.norm[j])
            if (v < -16384 || v > 16384)
                return false;
    return true;
}

namespace {

// Widening before the subtraction and product avoids 32-bit overflow. A value half of `norm` above
// the least gives half of kNormMax; one below the least gives 0.
int32_t scaled(int32_t x, int32_t least, int64_t norm) {
    const int64_t value = (static_cast<int64_t>(x) - least) * kNormMax / norm;
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kNormMax));
}

} // namespace

bool scale_window(const FeatureFrame* x, const FeatureFrame& least, int64_t norm,
                  const NormFrame* norm_frames, int frames, int64_t reject, ScaledFrame* w,
                  Kernel kernel) {
#if defined(__x86_64__)
    // The vector kernel divides in doubles, exact while the values less the least fit 31 bits.
    if (kernel == Kernel::avx2 &&
        std::all_of(least.begin(), least.end(), [](int32_t v) { return v >= 0; }))
        return scale_window_avx2(x, least, norm, norm_frames, frames, reject, w);
#endif
    // Every term is positive, so stopping at the first sum past the limit rejects exactly the
    // windows whose whole sum is past it.
    int64_t acc = 0;
    // Bands 0 and 2 alone decide rejection, so a rejected window never pays for the divisions of
    // bands 1 and 3.
    for (int j = 0; j < frames; ++j)
        for (int b : {0, 2}) {
            w[j][b] = scaled(x[j][b], least[b], norm);
            const int64_t d = w[j][b] - norm_frames[j][b];
            acc += d * d;
            if (acc >= reject)
                return false;
        }
    for (int j = 0; j < frames; ++j)
        for (int b : {1, 3})
            w[j][b] = scaled(x[j][b], least[b], norm);
    return true;
}

int64_t reach_cost(const ScaledFrame* window, const NormFrame* norm, int first, int end,
                   Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::avx2)
        return reach_cost_avx2(window, norm, first, end);
#endif
    int64_t cost = 0;
    // Frame j looks as far as window[j + 2], so the window must hold end + 2 frames. Frames choose
    // independently, and two may pick the same window frame.
    for (int j = first; j < end; ++j) {
        int64_t best = INT64_MAX;
        for (int k = 0; k < kReach; ++k) {
            int64_t d = 0;
            for (int b = 0; b < kBandCount; ++b) {
                const int64_t diff = window[j + k][b] - norm[j][b];
                d += diff * diff;
            }
            best = std::min(best, d);
        }
        cost += best;
    }
    return cost;
}

} // namespace voice

/*
 * Adds up how far template frames lie from their nearest window frames, and tells whether a
 * template's values are small enough for the 32-bit vector path.
 */
#include "voice/reach_cost.h"

#include <algorithm>

namespace voice {

bool fits_vector_kernel(const TagVariant& t) {
    for (int j = 0; j < t.frame_count; ++j)
        for (int16_t v : t.norm[j])
            if (v < -16384 || v > 16384)
                return false;
    return true;
}

int64_t reach_cost(const ScaledFrame* window, const NormFrame* norm, int first, int end,
                   Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::avx2)
        return reach_cost_avx2(window, norm, first, end);
#endif
    int64_t cost = 0;
    for (int j = first; j < end; ++j) {
        int64_t best = INT64_MAX;
        // The last template frame reads up to window[end + 1], so the window must hold two frames
        // beyond the template range.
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

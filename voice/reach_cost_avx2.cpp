// One template frame against its three window frames at once, in 32-bit lanes (the caller has
// checked that the distances fit them).
#include "voice/reach_cost.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace voice {

namespace {

// The four squared band differences of a window frame from the template frame `t`.
__attribute__((target("avx2"), always_inline)) inline __m128i squares(const ScaledFrame& frame,
                                                                      __m128i t) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.data()));
    const __m128i d = _mm_sub_epi32(w, t);
    return _mm_mullo_epi32(d, d);
}

} // namespace

__attribute__((target("avx2"))) int64_t reach_cost_avx2(const ScaledFrame* window,
                                                        const NormFrame* norm, int first, int end) {
    static_assert(sizeof(ScaledFrame) == 16 && sizeof(NormFrame) == 8);
    int64_t cost = 0;
    for (int j = first; j < end; ++j) {
        const __m128i t =
            _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&norm[j])));
        const __m128i far = squares(window[j + 2], t);
        // Lanes: the distances to frames j, j + 1, j + 2 and j + 2 again.
        const __m128i sums =
            _mm_hadd_epi32(_mm_hadd_epi32(squares(window[j], t), squares(window[j + 1], t)),
                           _mm_hadd_epi32(far, far));
        const __m128i pairs = _mm_min_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i least =
            _mm_min_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
        cost += _mm_cvtsi128_si32(least);
    }
    return cost;
}

} // namespace voice

#endif

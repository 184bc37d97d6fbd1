// A window frame's four bands at once, and one template frame against its three window frames at
// once, in 32-bit lanes (the callers have checked that the values fit them).
#include "voice/window_kernels.h"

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

// The quotient of two integers below 2^42 and 2^33, correctly rounded in doubles, is never as
// far as the next integer when the exact one is below 1024, so truncating it gives the integer
// quotient; a quotient from 1024 up stays there and is clamped.
__attribute__((target("avx2"))) bool scale_window_avx2(const FeatureFrame* x,
                                                       const FeatureFrame& least, int64_t norm,
                                                       const NormFrame* norm_frames, int frames,
                                                       int64_t reject, ScaledFrame* w) {
    static_assert(sizeof(FeatureFrame) == 16);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(least.data()));
    const __m256d top = _mm256_set1_pd(kNormMax);
    const __m256d divisor = _mm256_set1_pd(static_cast<double>(norm));
    __m256i acc = _mm256_setzero_si256();
    for (int j = 0; j < frames; ++j) {
        const __m128i v =
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x[j].data())), low);
        const __m256d q = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(v), top), divisor);
        const __m128i s = _mm256_cvttpd_epi32(_mm256_min_pd(q, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w[j].data()), s);
        const __m128i t = _mm_cvtepi16_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(norm_frames[j].data())));
        const __m128i d = _mm_sub_epi32(s, t);
        acc = _mm256_add_epi64(acc, _mm256_cvtepi32_epi64(_mm_mullo_epi32(d, d)));
    }
    alignas(32) int64_t sums[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), acc);
    return sums[0] + sums[2] < reject;
}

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

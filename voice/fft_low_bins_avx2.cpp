// The butterflies four at a time in AVX2, which has no 64-bit multiply or arithmetic shift:
// products are built from 32-bit halves and shifts from logical ones, exact for the ranges the
// transform holds (working values below 2^47, rotation factors below 2^31).
#include "voice/fft_low_bins_steps.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace voice::fft_steps {

namespace {

#define TALKMESH_AVX2 __attribute__((target("avx2"), always_inline)) inline

using V = __m256i;

// Both halves of d: d = high * 2^16 + low, low in 0..65535, high in the low 32 bits of each lane.
struct Split {
    V high;
    V low;
};

TALKMESH_AVX2 Split split(V d) {
    return {_mm256_srli_epi64(d, 16), _mm256_and_si256(d, _mm256_set1_epi64x(0xffff))};
}

// c * a + s * b (or c * a - s * b), given the split a and b.
TALKMESH_AVX2 V dot(V c, Split a, V s, Split b, bool subtract) {
    const V ca_high = _mm256_mul_epi32(c, a.high);
    const V ca_low = _mm256_mul_epi32(c, a.low);
    const V sb_high = _mm256_mul_epi32(s, b.high);
    const V sb_low = _mm256_mul_epi32(s, b.low);
    const V high =
        subtract ? _mm256_sub_epi64(ca_high, sb_high) : _mm256_add_epi64(ca_high, sb_high);
    const V low = subtract ? _mm256_sub_epi64(ca_low, sb_low) : _mm256_add_epi64(ca_low, sb_low);
    return _mm256_add_epi64(_mm256_slli_epi64(high, 16), low);
}

// v >> 25, rounding down as the plain shift does.
TALKMESH_AVX2 V shift_twiddle_bits(V v) {
    const V sign = _mm256_set1_epi64x(INT64_MIN);
    const V bias = _mm256_set1_epi64x(int64_t{1} << (63 - kTwiddleBits));
    return _mm256_sub_epi64(_mm256_srli_epi64(_mm256_xor_si256(v, sign), kTwiddleBits), bias);
}

TALKMESH_AVX2 V load(const int64_t* p) {
    return _mm256_load_si256(reinterpret_cast<const V*>(p));
}

TALKMESH_AVX2 void store(int64_t* p, V v) {
    _mm256_store_si256(reinterpret_cast<V*>(p), v);
}

// Four samples widened to 64 bits and scaled.
TALKMESH_AVX2 V load_samples(const int16_t* x) {
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x));
    return _mm256_slli_epi64(_mm256_cvtepi16_epi64(four), kScaleBits);
}

} // namespace

__attribute__((target("avx2"))) void fft512_low_bins_avx2(const int16_t* x, LowBins& out) {
    const StageTwiddles& tw = stage_twiddles();
    alignas(32) int64_t re[512];
    alignas(32) int64_t im[512];

    // The first stage's inputs are real, and a - b fits 32 bits.
    const V zero = _mm256_setzero_si256();
    for (int i = 0; i < 256; i += 4) {
        const V a = load_samples(x + i);
        const V b = load_samples(x + i + 256);
        const V d = _mm256_sub_epi64(a, b);
        store(re + i, _mm256_add_epi64(a, b));
        store(im + i, zero);
        store(re + i + 256, shift_twiddle_bits(_mm256_mul_epi32(load(tw.cos + i), d)));
        store(im + i + 256,
              shift_twiddle_bits(_mm256_sub_epi64(zero, _mm256_mul_epi32(load(tw.sin + i), d))));
    }

    for (int half = 128; half >= 4; half /= 2) {
        const int64_t* cos = tw.cos + twiddle_offset(half);
        const int64_t* sin = tw.sin + twiddle_offset(half);
        for (int i = 0; i < half; i += 4) {
            const V c = load(cos + i);
            const V s = load(sin + i);
            for (int top = i; top < 512; top += 2 * half) {
                const int bottom = top + half;
                const V top_re = load(re + top), top_im = load(im + top);
                const V bottom_re = load(re + bottom), bottom_im = load(im + bottom);
                store(re + top, _mm256_add_epi64(top_re, bottom_re));
                store(im + top, _mm256_add_epi64(top_im, bottom_im));
                const Split d_re = split(_mm256_sub_epi64(top_re, bottom_re));
                const Split d_im = split(_mm256_sub_epi64(top_im, bottom_im));
                store(re + bottom, shift_twiddle_bits(dot(c, d_re, s, d_im, false)));
                store(im + bottom, shift_twiddle_bits(dot(c, d_im, s, d_re, true)));
            }
        }
    }
    finish(re, im, out);
}

#undef TALKMESH_AVX2

} // namespace voice::fft_steps

#endif

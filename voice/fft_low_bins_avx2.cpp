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

// v >> kBits, rounding down as the plain shift does.
template <int kBits>
TALKMESH_AVX2 V shift_down(V v) {
    const V sign = _mm256_set1_epi64x(INT64_MIN);
    const V bias = _mm256_set1_epi64x(int64_t{1} << (63 - kBits));
    return _mm256_sub_epi64(_mm256_srli_epi64(_mm256_xor_si256(v, sign), kBits), bias);
}

TALKMESH_AVX2 V shift_twiddle_bits(V v) {
    return shift_down<kTwiddleBits>(v);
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

struct Complex {
    V re;
    V im;
};

// The butterfly of span 8 at positions g..g+7, left in registers: the four sums and the four
// rotated differences.
TALKMESH_AVX2 void span8(const int64_t* re, const int64_t* im, int g, V c, V s, Complex& top,
                         Complex& bottom) {
    const V top_re = load(re + g), top_im = load(im + g);
    const V bottom_re = load(re + g + 4), bottom_im = load(im + g + 4);
    top = {_mm256_add_epi64(top_re, bottom_re), _mm256_add_epi64(top_im, bottom_im)};
    const Split d_re = split(_mm256_sub_epi64(top_re, bottom_re));
    const Split d_im = split(_mm256_sub_epi64(top_im, bottom_im));
    bottom = {shift_twiddle_bits(dot(c, d_re, s, d_im, false)),
              shift_twiddle_bits(dot(c, d_im, s, d_re, true))};
}

// (a0 + a1, b0 + b1, a2 + a3, b2 + b3), for re and im. The stages of span 4 and 2 add all four
// values of a group for its bin below 128, and integer sums do not depend on their order.
TALKMESH_AVX2 Complex pair_sums(const Complex& a, const Complex& b) {
    return {_mm256_add_epi64(_mm256_unpacklo_epi64(a.re, b.re), _mm256_unpackhi_epi64(a.re, b.re)),
            _mm256_add_epi64(_mm256_unpacklo_epi64(a.im, b.im), _mm256_unpackhi_epi64(a.im, b.im))};
}

// The four sums of pair sums (a, b) and (c, d), fraction bits dropped: a, b, c and d in full.
TALKMESH_AVX2 V all_sums(V first, V second) {
    return shift_down<kScaleBits>(_mm256_add_epi64(_mm256_permute2x128_si256(first, second, 0x20),
                                                   _mm256_permute2x128_si256(first, second, 0x31)));
}

TALKMESH_AVX2 void store_unaligned(int64_t* p, V v) {
    _mm256_storeu_si256(reinterpret_cast<V*>(p), v);
}

// Lane k of t[j] = lane j of r[k].
TALKMESH_AVX2 void transpose(V r0, V r1, V r2, V r3, V t[4]) {
    const V a = _mm256_unpacklo_epi64(r0, r1), b = _mm256_unpackhi_epi64(r0, r1);
    const V c = _mm256_unpacklo_epi64(r2, r3), d = _mm256_unpackhi_epi64(r2, r3);
    t[0] = _mm256_permute2x128_si256(a, c, 0x20);
    t[1] = _mm256_permute2x128_si256(b, d, 0x20);
    t[2] = _mm256_permute2x128_si256(a, c, 0x31);
    t[3] = _mm256_permute2x128_si256(b, d, 0x31);
}

// Bins 128 + 4 a .. 128 + 4 a + 3 (those below kLowBins) from the same groups as bins 4 a ..
// 4 a + 3. Rotating by -i at the span of 4 is exact: its factors are 0 and 2^25.
TALKMESH_AVX2 void high_bins(int a, const Complex& g0, const Complex& g1, const Complex& g2,
                             const Complex& g3, LowBins& out) {
    V re[4], im[4];
    transpose(g0.re, g1.re, g2.re, g3.re, re);
    transpose(g0.im, g1.im, g2.im, g3.im, im);
    alignas(32) int64_t high_re[4];
    alignas(32) int64_t high_im[4];
    store(high_re, shift_down<kScaleBits>(_mm256_add_epi64(_mm256_sub_epi64(re[0], re[2]),
                                                           _mm256_sub_epi64(im[1], im[3]))));
    store(high_im, shift_down<kScaleBits>(_mm256_sub_epi64(_mm256_sub_epi64(im[0], im[2]),
                                                           _mm256_sub_epi64(re[1], re[3]))));
    for (int k = 0; k < 4 && 128 + 4 * a + k < kLowBins; ++k) {
        out.re[128 + 4 * a + k] = high_re[k];
        out.im[128 + 4 * a + k] = high_im[k];
    }
}

// The stages of span 8, 4 and 2 for the groups of four positions m, m + 1, m + 32, m + 33,
// m + 64, m + 65, m + 96 and m + 97 (m = 2 q < 32), and the pick-up of their bins, with nothing
// stored between the stages. Bins 4 a .. 4 a + 3 come from groups m, m + 64, m + 32 and m + 96
// for m = bitrev5(a); those groups are the sums (m even) or the differences (m odd) of the span-8
// butterflies at 8 q, 8 q + 256, 8 q + 128 and 8 q + 384. Bins from 128 up come from m = 0 and
// m = 16 only.
template <bool kHighBins>
TALKMESH_AVX2 void last_stages(const int64_t* re, const int64_t* im, V c, V s, int q,
                               LowBins& out) {
    Complex top0, bottom0, top64, bottom64;
    span8(re, im, 8 * q, c, s, top0, bottom0);
    span8(re, im, 8 * q + 256, c, s, top64, bottom64);
    const Complex top_first = pair_sums(top0, top64);
    const Complex bottom_first = pair_sums(bottom0, bottom64);
    Complex top32, bottom32, top96, bottom96;
    span8(re, im, 8 * q + 128, c, s, top32, bottom32);
    span8(re, im, 8 * q + 384, c, s, top96, bottom96);
    const Complex top_second = pair_sums(top32, top96);
    const Complex bottom_second = pair_sums(bottom32, bottom96);

    const int even = 4 * kBitReversed5[2 * q];
    const int odd = 4 * kBitReversed5[2 * q + 1];
    store_unaligned(out.re + even, all_sums(top_first.re, top_second.re));
    store_unaligned(out.im + even, all_sums(top_first.im, top_second.im));
    store_unaligned(out.re + odd, all_sums(bottom_first.re, bottom_second.re));
    store_unaligned(out.im + odd, all_sums(bottom_first.im, bottom_second.im));
    if constexpr (kHighBins)
        high_bins(even / 4, top0, top64, top32, top96, out);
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

    for (int half = 128; half >= 8; half /= 2) {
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
    const V c = load(tw.cos + twiddle_offset(4));
    const V s = load(tw.sin + twiddle_offset(4));
    for (int q = 0; q < 16; ++q)
        if (q % 8 == 0)
            last_stages<true>(re, im, c, s, q, out);
        else
            last_stages<false>(re, im, c, s, q, out);
}

#undef TALKMESH_AVX2

} // namespace voice::fft_steps

#endif

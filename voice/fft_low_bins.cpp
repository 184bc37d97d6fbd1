#include "voice/fft_low_bins.h"

#include "voice/fft_low_bins_steps.h"
#include "voice/twiddle_tables.h"

#include <array>
#include <cstddef>

namespace voice {

namespace fft_steps {

namespace {

StageTwiddles build_stage_twiddles() {
    const TwiddleTables& tw = twiddle_tables();
    StageTwiddles t{};
    for (int half = 256; half >= 4; half /= 2)
        for (int i = 0; i < half; ++i) {
            t.cos[twiddle_offset(half) + i] = tw.cos[i * (256 / half)];
            t.sin[twiddle_offset(half) + i] = tw.sin[i * (256 / half)];
        }
    return t;
}

// Output position 4 m of the last stage holds bin bitrev7(m); position 4 m + 2 holds that plus
// 128, and positions 4 m + 1 and 4 m + 3 hold bins from 256 up, which no band reads.
constexpr std::array<uint8_t, 128> kBitReversed7 = [] {
    std::array<uint8_t, 128> r{};
    for (int m = 0; m < 128; ++m) {
        int v = 0;
        for (int b = 0; b < 7; ++b)
            v |= ((m >> b) & 1) << (6 - b);
        r[m] = static_cast<uint8_t>(v);
    }
    return r;
}();

// The stages of span 4 and 2 on re/im (after the stage of span 8), then the wanted bins in bin
// order, fraction bits dropped.
void finish(const int64_t* re, const int64_t* im, LowBins& out) {
    for (int m = 0; m < 128; ++m) {
        const int p = 4 * m;
        const int bin = kBitReversed7[m];
        out.re[bin] = ((re[p] + re[p + 2]) + (re[p + 1] + re[p + 3])) >> kScaleBits;
        out.im[bin] = ((im[p] + im[p + 2]) + (im[p + 1] + im[p + 3])) >> kScaleBits;
        // Rotating by -i at the span of 4 is exact: its factors are 0 and 2^25.
        if (128 + bin < kLowBins) {
            out.re[128 + bin] = ((re[p] - re[p + 2]) + (im[p + 1] - im[p + 3])) >> kScaleBits;
            out.im[128 + bin] = ((im[p] - im[p + 2]) - (re[p + 1] - re[p + 3])) >> kScaleBits;
        }
    }
}

void fft512_low_bins_plain(const int16_t* x, LowBins& out) {
    const StageTwiddles& tw = stage_twiddles();
    constexpr int64_t scale = int64_t{1} << kScaleBits;
    int64_t re[512];
    int64_t im[512];

    // The first stage's inputs are real.
    for (int i = 0; i < 256; ++i) {
        const int64_t a = x[i] * scale;
        const int64_t b = x[i + 256] * scale;
        const int64_t d = a - b;
        re[i] = a + b;
        im[i] = 0;
        re[i + 256] = (tw.cos[i] * d) >> kTwiddleBits;
        im[i + 256] = -(tw.sin[i] * d) >> kTwiddleBits;
    }

    for (int half = 128; half >= 4; half /= 2) {
        const int64_t* c = tw.cos + twiddle_offset(half);
        const int64_t* s = tw.sin + twiddle_offset(half);
        for (int g = 0; g < 512; g += 2 * half)
            for (int i = 0; i < half; ++i) {
                const int top = g + i;
                const int bottom = top + half;
                const int64_t d_re = re[top] - re[bottom];
                const int64_t d_im = im[top] - im[bottom];
                re[top] += re[bottom];
                im[top] += im[bottom];
                re[bottom] = (c[i] * d_re + s[i] * d_im) >> kTwiddleBits;
                im[bottom] = (c[i] * d_im - s[i] * d_re) >> kTwiddleBits;
            }
    }
    finish(re, im, out);
}

} // namespace

const StageTwiddles& stage_twiddles() {
    static const StageTwiddles tables = build_stage_twiddles();
    return tables;
}

} // namespace fft_steps

void fft512_low_bins(const int16_t* samples, LowBins& out, Kernel kernel) {
#if defined(__x86_64__)
    if (kernel == Kernel::avx2) {
        fft_steps::fft512_low_bins_avx2(samples, out);
        return;
    }
#endif
    fft_steps::fft512_low_bins_plain(samples, out);
}

void fft512_low_bins(const int16_t* samples, LowBins& out) {
    fft512_low_bins(samples, out, best_kernel());
}

} // namespace voice

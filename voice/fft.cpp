/*
 * Transforms 512 complex values in place into their forward DFT, using integer arithmetic on the
 * shared rotation tables. Nine butterfly stages, from span 512 down to 2, leave the bins in
 * bit-reversed order, so a swap pass restores natural order before the extra scale is shifted off.
 */
#include "voice/fft.h"

#include "voice/twiddle_tables.h"

#include <utility>

namespace voice {

namespace {

// Working values carry 13 extra fraction bits through the butterflies.
constexpr int64_t kScale = int64_t{1} << 13;
constexpr int kTwiddleBits = 25;

} // namespace

void fft512(int64_t* re, int64_t* im) {
    const TwiddleTables& tw = twiddle_tables();
    for (int i = 0; i < kFftSize; ++i) {
        re[i] *= kScale;
        im[i] *= kScale;
    }

    // Decimation in frequency, radix 2.
    for (int span = kFftSize; span >= 2; span /= 2) {
        const int half = span / 2;
        // Stretches the stage's half-circle over the same table: at span 8, half is 4 and step 64,
        // so i = 3 reads entry 192.
        const int step = 256 / half;
        for (int i = 0; i < half; ++i) {
            const int64_t c = tw.cos[i * step];
            const int64_t s = tw.sin[i * step];
            for (int h = i; h < kFftSize; h += span) {
                const int64_t top_re = re[h], top_im = im[h];
                const int64_t bottom_re = re[h + half], bottom_im = im[h + half];
                re[h] = top_re + bottom_re;
                im[h] = top_im + bottom_im;
                const int64_t d_re = top_re - bottom_re;
                const int64_t d_im = top_im - bottom_im;
                re[h + half] = (c * d_re + s * d_im) >> kTwiddleBits;
                im[h + half] = (c * d_im - s * d_re) >> kTwiddleBits;
            }
        }
    }

    // Bit-reversal permutation.
    int j = 0;
    // Stops before 511, which maps to itself; advancing j from 511 would bring k to 0 and never
    // leave the inner loop.
    for (int i = 0; i < kFftSize - 1; ++i) {
        if (j < i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = kFftSize / 2;
        while (j >= k) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    for (int i = 0; i < kFftSize; ++i) {
        re[i] >>= 13;
        im[i] >>= 13;
    }
}

} // namespace voice

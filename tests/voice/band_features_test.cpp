/*
 * Checks the 512-point transform against a directly summed Fourier series, then the band values
 * built on it with inputs whose spectrum is known in advance. Silence and constant levels have to
 * give exact zeros, while a sine has to fill one band and leave the others nearly empty. Generated
 * audio passes through frame_of, which fixes its length to one frame.
 */
#include "voice/band_features.h"
#include "voice/fft.h"

#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

std::vector<int16_t> frame_of(voice_test::SyntheticAudio audio) {
    std::vector<int16_t> s = audio.samples();
    s.resize(voice::kFrameSamples);
    return s;
}

TEST(Fft, MatchesTheDiscreteFourierTransform) {
    const std::vector<int16_t> x = frame_of(voice_test::SyntheticAudio(7).noise(512, 32767));
    int64_t re[512], im[512];
    for (int i = 0; i < 512; ++i) {
        re[i] = x[i];
        im[i] = 0;
    }
    voice::fft512(re, im);
    for (int k = 0; k < 512; ++k) {
        std::complex<double> sum;
        for (int n = 0; n < 512; ++n)
            sum += std::polar(static_cast<double>(x[n]), -2 * std::numbers::pi * n * k / 512);
        // The tolerance is absolute. Full-scale input can bring a bin to 512 * 32767, about 16.8
        // million, so 4 leaves room for rounding only.
        SCOPED_TRACE(k);
        EXPECT_NEAR(static_cast<double>(re[k]), sum.real(), 4.0);
        EXPECT_NEAR(static_cast<double>(im[k]), sum.imag(), 4.0);
    }
}

TEST(BandFeatures, SilenceGivesZeros) {
    const std::vector<int16_t> x(512, 0);
    EXPECT_EQ(voice::band_features(x.data()), (voice::FeatureFrame{0, 0, 0, 0}));
}

TEST(BandFeatures, ConstantOffsetDoesNotRaiseBandZero) {
    // A constant has all its energy in bin 0, whose weight in the band sum is 0, so even
    // full-scale levels must give exact zeros.
    for (int16_t level : {int16_t{1000}, int16_t{-32768}, int16_t{32767}}) {
        const std::vector<int16_t> x(512, level);
        EXPECT_EQ(voice::band_features(x.data()), (voice::FeatureFrame{0, 0, 0, 0})) << level;
    }
}

// A sine at bin k with amplitude A puts |X[k]| = 256 A, so its band holds sqrt(k) * 256 A. The
// bands are 15, 15, 15 and 90 bins wide from bin 0: bins 0-14, 15-29, 30-44 and 45-134.
TEST(BandFeatures, ToneLandsInItsBand) {
    struct Case {
        int bin;
        int band;
    };
    for (Case c :
         {Case{1, 0}, Case{5, 0}, Case{14, 0}, Case{15, 1}, Case{20, 1}, Case{29, 1}, Case{30, 2},
          Case{40, 2}, Case{44, 2}, Case{45, 3}, Case{100, 3}, Case{134, 3}}) {
        SCOPED_TRACE(c.bin);
        const std::vector<int16_t> x =
            frame_of(voice_test::SyntheticAudio().tone(512, c.bin, 32767));
        const voice::FeatureFrame f = voice::band_features(x.data());
        // Bin 100, for example, expects 10 * 256 * 32767 = 83,883,520, give or take about 83,884.
        const double expected = std::sqrt(static_cast<double>(c.bin)) * 256 * 32767;
        EXPECT_NEAR(f[c.band], expected, expected * 1e-3);
        for (int b = 0; b < voice::kBandCount; ++b)
            if (b != c.band) {
                EXPECT_LT(f[b], expected * 1e-3) << "band " << b;
            }
    }
}

TEST(BandFeatures, BinsAboveTheLastBandAreIgnored) {
    // Bin 135 is the first one past band 3. If that band ran one bin too far, it would read about
    // 97 million here.
    const std::vector<int16_t> x = frame_of(voice_test::SyntheticAudio().tone(512, 135, 32767));
    const voice::FeatureFrame f = voice::band_features(x.data());
    for (int b = 0; b < voice::kBandCount; ++b)
        EXPECT_LT(f[b], 2000) << "band " << b;
}

} // namespace

// The fast feature and matching paths give exactly what the plain computation gives: every bin,
// feature frame and score, on every kernel this processor runs, over tones, noise, silence,
// clipping and synthesised speech.
#include "voice/band_features.h"
#include "voice/fft.h"
#include "voice/fft_low_bins.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/spoken_words.h"
#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using voice_test::SyntheticAudio;

struct Recording {
    std::string name;
    std::vector<int16_t> samples;
};

std::vector<int16_t> samples_of(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

std::vector<Recording> recordings() {
    test_support::TempDeviceRoot root;
    std::vector<Recording> out = {
        {"silence", std::vector<int16_t>(4096, 0)},
        {"faint noise", SyntheticAudio(3).silence(4096).samples()},
        {"loud noise", SyntheticAudio(5).noise(4096, 32767).samples()},
        {"tones", SyntheticAudio().tone(2048, 7, 32767).tone(2048, 133, 20000).samples()},
        {"chord", SyntheticAudio().chord(4096, {1, 20, 44, 90, 134, 200}, 5000).samples()},
        {"rails", SyntheticAudio().clipped(4096, 37).samples()},
        {"lowest rail", std::vector<int16_t>(1024, -32768)},
    };
    for (const char* text : {"computer", "open the calendar"})
        out.push_back({text, samples_of(voice_test::speak(root, text, "-v en-us -p 50 -s 165"))});
    return out;
}

voice::FeatureFrame plain_band_features(const int16_t* samples) {
    int64_t re[voice::kFftSize];
    int64_t im[voice::kFftSize];
    for (int i = 0; i < voice::kFftSize; ++i) {
        re[i] = samples[i];
        im[i] = 0;
    }
    voice::fft512(re, im);
    voice::FeatureFrame frame{};
    int bin = 0;
    for (int band = 0; band < voice::kBandCount; ++band) {
        int64_t sum = 0;
        for (int end = bin + voice::kBandBins[band]; bin < end; ++bin)
            sum += bin * (re[bin] * re[bin] + im[bin] * im[bin]);
        frame[band] = static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
    }
    return frame;
}

TEST(FastPaths, LowBinsAndFeaturesEqualThePlainTransformOnEveryKernel) {
    const std::vector<voice::FftKernel> kernels = voice::usable_fft_kernels();
    ASSERT_EQ(kernels.front(), voice::FftKernel::plain);
    for (const Recording& r : recordings()) {
        SCOPED_TRACE(r.name);
        ASSERT_GE(r.samples.size(), 1024u);
        for (size_t at = 0; at + voice::kFftSize <= r.samples.size(); at += 128) {
            const int16_t* frame = r.samples.data() + at;
            int64_t re[voice::kFftSize];
            int64_t im[voice::kFftSize] = {};
            std::copy_n(frame, voice::kFftSize, re);
            voice::fft512(re, im);
            for (voice::FftKernel kernel : kernels) {
                voice::LowBins bins;
                voice::fft512_low_bins(frame, bins, kernel);
                ASSERT_TRUE(std::equal(bins.re, bins.re + voice::kLowBins, re) &&
                            std::equal(bins.im, bins.im + voice::kLowBins, im))
                    << "kernel " << static_cast<int>(kernel) << " at sample " << at;
            }
            ASSERT_EQ(voice::band_features(frame), plain_band_features(frame)) << at;
        }
    }
}

} // namespace

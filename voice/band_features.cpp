#include "voice/band_features.h"

#include "voice/fft.h"

#include <cmath>

namespace voice {

FeatureFrame band_features(const int16_t* samples) {
    int64_t re[kFftSize];
    int64_t im[kFftSize];
    for (int i = 0; i < kFftSize; ++i) {
        re[i] = samples[i];
        im[i] = 0;
    }
    fft512(re, im);

    FeatureFrame frame{};
    int bin = 0;
    for (int band = 0; band < kBandCount; ++band) {
        int64_t sum = 0;
        for (int end = bin + kBandBins[band]; bin < end; ++bin)
            sum += bin * (re[bin] * re[bin] + im[bin] * im[bin]);
        frame[band] = static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
    }
    return frame;
}

} // namespace voice

/*
 * Turns 512 samples into one value per band by summing weighted bin energies from the FFT and
 * taking the root.
 */
#include "voice/band_features.h"

#include "voice/fft_low_bins.h"

#include <cmath>
#include <numeric>

namespace voice {

static_assert(std::accumulate(kBandBins.begin(), kBandBins.end(), 0) == kLowBins);

FeatureFrame band_features(const int16_t* samples) {
    LowBins bins;
    fft512_low_bins(samples, bins);

    FeatureFrame frame{};
    int bin = 0;
    for (int band = 0; band < kBandCount; ++band) {
        int64_t sum = 0;
        // The weight is the bin's index, so bin 0 adds nothing; `bin` runs on into the next band.
        for (int end = bin + kBandBins[band]; bin < end; ++bin)
            sum += bin * (bins.re[bin] * bins.re[bin] + bins.im[bin] * bins.im[bin]);
        frame[band] = static_cast<int32_t>(std::sqrt(static_cast<double>(sum)));
    }
    return frame;
}

} // namespace voice

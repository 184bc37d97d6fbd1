#pragma once
// Counts the seconds of audio that pass through it; the audio passes unchanged.
#include "voice/pcm_filter.h"

namespace voice {

class DurationMeter : public PcmFilter {
public:
    double seconds();
    void reset();

protected:
    PcmBuffer transform(const PcmBuffer& buffer) override;

private:
    double seconds_ = 0;
};

} // namespace voice

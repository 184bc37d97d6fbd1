#pragma once
// A node in the middle of a link: a consumer upstream and a source downstream, changing or
// measuring what passes. Pushed buffers go through transform to the next consumer; pulls go to
// the upstream source and through transform. Both directions hold the filter's one lock.
#include "voice/pcm_link.h"

namespace voice {

class PcmFilter : public PcmConsumer, public PcmSource {
public:
    void on_data(const PcmBuffer& buffer) override;
    PcmBuffer get_data(int n) override;

protected:
    virtual PcmBuffer transform(const PcmBuffer& buffer) = 0;
};

} // namespace voice

#pragma once
// Collects a recording of fixed maximum length (the application's 2.2 s utterances). Audio beyond
// the capacity is dropped; take() hands the front of the recording out.
#include "voice/pcm_link.h"

namespace voice {

class RecordBuffer : public PcmConsumer, public PcmSource {
public:
    RecordBuffer() = default;

    // Empties the buffer and sets the seconds to hold. The capacity is sized from the length when
    // the first buffer of a new format arrives.
    void set_length(double seconds);
    // Seconds of audio held.
    double seconds();
    // The first `seconds` of the recording, taken out of the buffer.
    PcmBuffer take(double seconds);

    void on_data(const PcmBuffer& buffer) override;
    // The first n bytes held (at most all of them), taken out; the rest moves to the front.
    PcmBuffer get_data(int n) override;

private:
    liba::ByteBuffer data_;
    PcmFormat format_;
    int held_ = 0;
    double length_ = 0;
};

} // namespace voice

/*
 * Adds up the playing time of passing buffers under the filter's lock.
 */
#include "voice/duration_meter.h"

namespace voice {

double DurationMeter::seconds() {
    os::ScopeLock guard(&lock());
    return seconds_;
}

void DurationMeter::reset() {
    os::ScopeLock guard(&lock());
    seconds_ = 0;
}

PcmBuffer DurationMeter::transform(const PcmBuffer& buffer) {
    // Avoids dividing by zero; 4,410 frames at 22,050 Hz add 0.2 s.
    if (buffer.sample_rate != 0)
        seconds_ += static_cast<double>(buffer.frames()) / buffer.sample_rate;
    return buffer;
}

} // namespace voice

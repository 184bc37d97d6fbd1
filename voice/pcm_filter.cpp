/*
 * Passes audio through transform in either direction, retaking the re-entrant lock that
 * feed_consumer already holds for a push.
 */
#include "voice/pcm_filter.h"

namespace voice {

void PcmFilter::on_data(const PcmBuffer& buffer) {
    os::ScopeLock guard(&lock());
    feed_consumer(transform(buffer));
}

PcmBuffer PcmFilter::get_data(int n) {
    os::ScopeLock guard(&lock());
    return transform(pull_data(n));
}

} // namespace voice

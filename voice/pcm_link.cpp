#include "voice/pcm_link.h"

namespace voice {

void PcmSource::set_consumer(PcmConsumer* consumer) {
    if (PcmConsumer* old = consumer_.load(std::memory_order_acquire)) {
        os::ScopeLock guard(&old->lock_);
        old->source_.store(nullptr, std::memory_order_release);
        consumer_.store(nullptr, std::memory_order_release);
    }
    if (consumer) {
        os::ScopeLock guard(&consumer->lock_);
        consumer->source_.store(this, std::memory_order_release);
        consumer_.store(consumer, std::memory_order_release);
    }
}

void PcmSource::feed_consumer(const PcmBuffer& buffer) {
    // The consumer may be relinked between reading the link and taking its lock; deliver only to
    // the consumer whose lock is held, so no delivery ever runs outside its consumer's lock.
    for (;;) {
        PcmConsumer* target = consumer_.load(std::memory_order_acquire);
        if (!target)
            return;
        os::ScopeLock guard(&target->lock_);
        if (consumer_.load(std::memory_order_acquire) == target) {
            target->on_data(buffer);
            return;
        }
    }
}

PcmConsumer::~PcmConsumer() {
    // A delivery in progress ends before the lock goes away.
    lock_.lock();
    lock_.unlock();
}

PcmBuffer PcmConsumer::pull_data(int n) {
    PcmSource* from = source_.load(std::memory_order_acquire);
    return from ? from->get_data(n) : PcmBuffer();
}

} // namespace voice

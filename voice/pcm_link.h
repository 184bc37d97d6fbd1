#pragma once
// The two ends of an audio link. A source feeds at most one consumer: it pushes buffers into the
// consumer's on_data, or the consumer pulls them out of the source's get_data. Every delivery
// holds the consumer's lock, so a consumer never runs two deliveries at once, and relinking waits
// for a delivery in progress.
#include "voice/pcm_buffer.h"

#include "foundation/critical_section.h"

#include <atomic>

namespace voice {

class PcmConsumer;

class PcmSource {
public:
    PcmSource() = default;
    virtual ~PcmSource() = default;
    PcmSource(const PcmSource&) = delete;
    PcmSource& operator=(const PcmSource&) = delete;

    // Up to n units of audio (the unit belongs to the source), or the empty buffer.
    virtual PcmBuffer get_data(int n) = 0;

    // Unlinks the current consumer under its lock, then links `consumer` (may be null) under its
    // lock. A consumer's link to some other source is overwritten without touching that source.
    void set_consumer(PcmConsumer* consumer);
    PcmConsumer* consumer() const { return consumer_.load(std::memory_order_acquire); }

    // Delivers `buffer` to the linked consumer under the consumer's lock; dropped when unlinked.
    void feed_consumer(const PcmBuffer& buffer);

private:
    friend class PcmConsumer;
    // Written only under the linked consumer's lock; read once without it to find that lock.
    std::atomic<PcmConsumer*> consumer_{nullptr};
};

class PcmConsumer {
public:
    PcmConsumer() = default;
    // Waits for a delivery in progress. Does not unlink: the owner unlinks before destroying.
    virtual ~PcmConsumer();
    PcmConsumer(const PcmConsumer&) = delete;
    PcmConsumer& operator=(const PcmConsumer&) = delete;

    // Called with the consumer's lock held. The base form ignores the buffer.
    virtual void on_data(const PcmBuffer& buffer) {}

    // The linked source's get_data(n), or the empty buffer without a source. Takes no lock.
    PcmBuffer pull_data(int n);
    PcmSource* source() const { return source_.load(std::memory_order_acquire); }

    // Re-entrant: the consumer's own operations take it again inside a delivery.
    os::CriticalSection& lock() { return lock_; }

private:
    friend class PcmSource;
    os::CriticalSection lock_;
    std::atomic<PcmSource*> source_{nullptr};
};

} // namespace voice

/*
 * Cuts a stream that arrives in pieces of varying size into overlapping frames and keeps their
 * features, newest last. Samples that a later frame still needs wait in a pending buffer, so the
 * frames do not depend on how the stream was divided.
 */
#include "voice/feature_history.h"

#include "voice/pcm_samples.h"

#include <algorithm>
#include <cstring>

namespace voice {

void FeatureHistory::clear() {
    frames_.fill(FeatureFrame{});
    if (pending_)
        std::fill_n(pending_.get(), capacity_, int16_t{0});
    pending_count_ = 0;
}

void FeatureHistory::push_samples(const void* bytes, int byte_count) {
    if (!bytes || byte_count <= 0)
        return;
    const int added = byte_count / 2;
    const int total = pending_count_ + added;
    // The buffer grows and is then kept, also by clear, so steady input soon stops allocating.
    if (capacity_ < total) {
        auto grown = std::make_unique<int16_t[]>(total);
        if (pending_count_ > 0)
            std::copy_n(pending_.get(), pending_count_, grown.get());
        pending_ = std::move(grown);
        capacity_ = total;
    }
    pcm_samples(static_cast<const uint8_t*>(bytes), added, pending_.get() + pending_count_);

    // With 1,000 samples, frames start at 0 and 384; 768 samples are consumed and 232 stay for the
    // next call.
    const int frames = total < kFrameSamples ? 0 : (total - kFrameSamples) / kFrameHop + 1;
    // Only the newest 512 frames can be kept, so older ones are not computed at all.
    const int computed = std::min(frames, kFrameCount);
    const int first = frames - computed;
    if (computed > 0) {
        std::move(frames_.begin() + computed, frames_.end(), frames_.begin());
        for (int k = 0; k < computed; ++k) {
            const int offset = (first + k) * kFrameHop;
            frames_[kFrameCount - computed + k] = band_features(pending_.get() + offset);
        }
    }

    // Counts the skipped frames too, so fewer than 512 samples remain.
    const int consumed = frames * kFrameHop;
    pending_count_ = total - consumed;
    if (consumed > 0 && pending_count_ > 0)
        std::memmove(pending_.get(), pending_.get() + consumed, pending_count_ * sizeof(int16_t));
}

} // namespace voice

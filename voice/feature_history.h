#pragma once
// The newest 512 feature frames of an audio stream, and the samples not yet consumed by a frame.
#include "voice/band_features.h"

#include <array>
#include <cstdint>
#include <memory>

namespace voice {

class FeatureHistory {
public:
    static constexpr int kFrameCount = 512;
    using Frames = std::array<FeatureFrame, kFrameCount>;

    FeatureHistory() = default;
    FeatureHistory(const FeatureHistory&) = delete;
    FeatureHistory& operator=(const FeatureHistory&) = delete;

    // Zeroes the frames and the pending samples; the pending array keeps its size.
    void clear();

    // Appends 16-bit little-endian samples; computes a frame at every 384-sample offset that has
    // 512 samples and shifts those frames in at the end, the newest last. An odd trailing byte is
    // ignored.
    void push_samples(const void* bytes, int byte_count);

    // The newest frame is at index 511.
    const Frames& frames() const { return frames_; }
    Frames& frames() { return frames_; }

    int pending_count() const { return pending_count_; }
    int capacity() const { return capacity_; }
    const int16_t* pending() const { return pending_.get(); }

private:
    Frames frames_{};
    std::unique_ptr<int16_t[]> pending_;
    int capacity_ = 0;
    int pending_count_ = 0;
};

} // namespace voice

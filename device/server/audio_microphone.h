#pragma once
// The scripted microphone: it plays the recordings queued for it, in order, and then silence. It
// runs only while some program records, and counts the samples it has given since the device
// started: its position. Thread-safe.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace device {

class ScriptedMicrophone {
public:
    // Queues 22,050 Hz 16-bit mono samples after those queued before; returns the position at
    // which they will have been given.
    std::uint64_t queue(std::vector<std::int16_t> samples);
    // Drops everything queued; the microphone gives silence from now on.
    void clear();
    // The next `frames` samples: queued ones first, then silence. The position moves on.
    std::vector<std::int16_t> take(std::size_t frames);
    std::uint64_t position() const;
    // Samples still queued.
    std::uint64_t queued() const;

private:
    mutable std::mutex lock_;
    std::deque<std::vector<std::int16_t>> script_;
    std::size_t first_offset_ = 0; // samples of script_.front() already given
    std::uint64_t queued_ = 0;
    std::uint64_t position_ = 0;
};

} // namespace device

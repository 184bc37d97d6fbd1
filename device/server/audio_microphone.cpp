/*
 * Joins the queued recordings into one unbroken run of samples, with silence once they run out.
 * Under the lock, queued_ stays equal to the samples in script_ less first_offset_, which lets the
 * end position be computed without walking the queue.
 */
#include "device/server/audio_microphone.h"

#include <algorithm>

namespace device {

std::uint64_t ScriptedMicrophone::queue(std::vector<std::int16_t> samples) {
    std::lock_guard<std::mutex> guard(lock_);
    queued_ += samples.size();
    if (!samples.empty())
        script_.push_back(std::move(samples));
    // With 1000 samples given and 500 queued, this is 1500.
    return position_ + queued_;
}

void ScriptedMicrophone::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    script_.clear();
    first_offset_ = 0;
    queued_ = 0;
}

std::vector<std::int16_t> ScriptedMicrophone::take(std::size_t frames) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::int16_t> out(frames, 0);
    std::size_t filled = 0;
    while (filled < frames && !script_.empty()) {
        const std::vector<std::int16_t>& front = script_.front();
        // Stops at whichever ends first, the request or the recording; a half-used recording stays
        // in front.
        const std::size_t n = std::min(frames - filled, front.size() - first_offset_);
        std::copy_n(front.begin() + std::ptrdiff_t(first_offset_), n,
                    out.begin() + std::ptrdiff_t(filled));
        filled += n;
        first_offset_ += n;
        queued_ -= n;
        if (first_offset_ == front.size()) {
            script_.pop_front();
            first_offset_ = 0;
        }
    }
    // Silence counts too, so the position follows time, not recordings.
    position_ += frames;
    return out;
}

std::uint64_t ScriptedMicrophone::position() const {
    std::lock_guard<std::mutex> guard(lock_);
    return position_;
}

std::uint64_t ScriptedMicrophone::queued() const {
    std::lock_guard<std::mutex> guard(lock_);
    return queued_;
}

} // namespace device

/*
 * Sorts incoming audio into silence and sound by an adaptive level, and keeps the best tag score
 * found in the sound. on_data measures the buffer, then either stores it in the pre-roll ring or
 * has score feed the ring and the buffer to the feature history and compare the tags. A result
 * becomes ready when the best score has stood long enough, and taking it starts a new search. The
 * public methods that touch this state hold the consumer's lock.
 */
#include "voice/air_engine.h"

#include "voice/matcher.h"
#include "voice/pcm_samples.h"
#include "voice/saturating_count.h"

#include <algorithm>
#include <cstring>

namespace voice {

AirEngine::AirEngine() : pre_roll_(kPreRollBytes) {}

AirEngine::~AirEngine() = default;

void AirEngine::on_data(const PcmBuffer& buffer) {
    os::ScopeLock guard(&lock());
    const uint8_t* bytes = buffer.data.data();
    const int length = buffer.size() & ~1; // whole 16-bit samples
    const int samples = length / 2;
    const int32_t frames = buffer.frames();
    samples_since_best_ = saturating_add(samples_since_best_, frames);
    quiet_samples_ = saturating_add(quiet_samples_, frames);

    const int32_t threshold = level_threshold_;
    // In 32 bits: the magnitude of -32,768 does not fit a 16-bit sample.
    const auto magnitude = [bytes](int i) {
        const int32_t x = pcm_sample(bytes, i);
        return x < 0 ? -x : x;
    };
    int32_t peak = 0;
    for (int i = 0; i < samples; ++i)
        peak = std::max(peak, magnitude(i));
    // Sound ends where the last sample at the threshold is, found from the end.
    if (peak >= threshold)
        for (int i = samples - 1; i >= 0; --i)
            if (magnitude(i) >= threshold) {
                // Replaces the running count with the quiet tail of this buffer. With 4,410-sample
                // buffers and the last loud sample at index 4,000, it becomes 409; the fifth
                // soundless buffer after that brings it to 22,459, which is silence. The four
                // before it are still scored.
                quiet_samples_ = samples - 1 - i;
                break;
            }
    // The new level applies from the next buffer on. A peak below half of 16,384 lowers it to
    // 14,745; peaks between half and twice the level leave it alone.
    if (peak < threshold / 2)
        level_threshold_ = std::max(threshold * 9 / 10, kMinLevelThreshold);
    else if (peak > 2 * threshold)
        level_threshold_ = std::min(threshold * 10 / 9, kMaxLevelThreshold);

    if (quiet_samples_ >= kQuietSamples)
        keep_as_pre_roll(bytes, length);
    else
        score(bytes, length);
}

void AirEngine::keep_as_pre_roll(const uint8_t* bytes, int length) {
    uint8_t* roll = pre_roll_.detach();
    if (length >= kPreRollBytes) {
        std::memcpy(roll, bytes + (length - kPreRollBytes), kPreRollBytes);
        pre_roll_end_ = 0;
    } else if (length > 0) {
        // Splits the copy at the end of the ring: with the end at 39,690 and 8,820 bytes to store,
        // 4,410 go there and 4,410 to the front, and the end becomes 4,410.
        const int first = std::min(length, kPreRollBytes - pre_roll_end_);
        std::memcpy(roll + pre_roll_end_, bytes, first);
        std::memcpy(roll, bytes + first, length - first);
        pre_roll_end_ = (pre_roll_end_ + length) % kPreRollBytes;
    }
    pre_roll_fill_ = std::min(kPreRollBytes, pre_roll_fill_ + std::min(length, kPreRollBytes));
}

void AirEngine::score(const uint8_t* bytes, int length) {
    // The second before the sound started belongs to the word: its onset is often quiet. Pushed
    // in two pieces where it wraps round the ring, it gives the history the same frames.
    if (pre_roll_fill_ > 0) {
        // Steps back from the end to the oldest byte kept: end 4,410 and fill 8,820 give 39,690.
        // Without a wrap the second push has zero bytes and does nothing.
        const int start = (pre_roll_end_ - pre_roll_fill_ + kPreRollBytes) % kPreRollBytes;
        const int first = std::min(pre_roll_fill_, kPreRollBytes - start);
        history_.push_samples(pre_roll_.data() + start, first);
        history_.push_samples(pre_roll_.data(), pre_roll_fill_ - first);
        pre_roll_fill_ = 0;
    }
    history_.push_samples(bytes, length);
    for (size_t i = 0; i < tags_.size(); ++i) {
        const double s = tag_score(tags_[i], history_, length);
        // A tie keeps the earlier tag, and a better score restarts the report delay.
        if (s < best_) {
            best_ = s;
            best_index_ = static_cast<int32_t>(i);
            samples_since_best_ = 0;
        }
    }
}

void AirEngine::set_tags(const std::vector<VoiceTag>& tags) {
    os::ScopeLock guard(&lock());
    // The best index refers to the old list, so it must go before the list changes.
    reset_locked();
    tags_ = tags;
}

std::vector<VoiceTag> AirEngine::tags() {
    os::ScopeLock guard(&lock());
    return tags_;
}

void AirEngine::set_sensitivity(double value) {
    os::ScopeLock guard(&lock());
    if (value == sensitivity_)
        return;
    reset_locked();
    sensitivity_ = value;
}

bool AirEngine::is_recognized() {
    os::ScopeLock guard(&lock());
    return best_ < sensitivity_ && samples_since_best_ > kReportDelaySamples;
}

int32_t AirEngine::take_result() {
    os::ScopeLock guard(&lock());
    // Read before the reset, which sets it to -1. A better match found since is_recognized is the
    // one returned.
    const int32_t result = best_index_;
    reset_locked();
    return result;
}

void AirEngine::reset() {
    os::ScopeLock guard(&lock());
    reset_locked();
}

// The caller holds the lock. Starting at full quiet sends soundless audio to the pre-roll; its end
// position may stay, as an empty fill hides the old bytes.
void AirEngine::reset_locked() {
    history_.clear();
    best_ = 1.0;
    best_index_ = -1;
    quiet_samples_ = kQuietSamples;
    samples_since_best_ = 0;
    pre_roll_fill_ = 0;
}

AirEngine::State AirEngine::state() {
    os::ScopeLock guard(&lock());
    return {.best_index = best_index_,
            .best = best_,
            .samples_since_best = samples_since_best_,
            .level_threshold = level_threshold_,
            .quiet_samples = quiet_samples_,
            .pre_roll_fill = pre_roll_fill_,
            .sensitivity = sensitivity_};
}

} // namespace voice

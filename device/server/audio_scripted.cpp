// The scripted microphone and speaker: they move in real time by the clock.
#include "device/server/audio_convert.h"
#include "device/server/audio_devices.h"
#include "device/server/audio_microphone.h"

#include <algorithm>
#include <deque>

namespace device {
namespace {

// Whole frames due after `elapsed` at `rate`.
std::uint64_t frames_in(AudioClock::duration elapsed, std::uint32_t rate) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // Rounds down, and a time before the start gives 0: 10 ms at 22,050 Hz is 220 frames, 20 ms is
    // 441.
    return ns <= 0 ? 0 : std::uint64_t(ns) * rate / 1000000000u;
}

// Turns clock time into requests on the shared script, which must outlive this object.
class ScriptedMicrophoneDevice : public Microphone {
public:
    explicit ScriptedMicrophoneDevice(ScriptedMicrophone& script) : script_(script) {}
    bool run(bool on) override {
        running_ = on;
        // The start time and given_ are reset together, since given_ counts from that start.
        run_start_ = AudioClock::now();
        given_ = 0;
        return true;
    }
    std::vector<std::int16_t> take(AudioClock::time_point now) override {
        if (!running_)
            return {};
        // Counted from the start of the run, so ticks that come late never lose samples.
        const std::uint64_t due = frames_in(now - run_start_, kVoiceFormat.rate);
        if (due <= given_)
            return {};
        // Taking the difference of two totals carries the rounding over: calls at 10 and 20 ms
        // give 220 and then 221 samples.
        const std::uint64_t frames = due - given_;
        given_ = due;
        return script_.take(std::size_t(frames));
    }
    std::uint64_t position() const override { return script_.position(); }

private:
    ScriptedMicrophone& script_;
    bool running_ = false;
    AudioClock::time_point run_start_;
    std::uint64_t given_ = 0;
};

// Plays nothing aloud: bytes leave pending_ at the pace the format's rate sets and are reported as
// played.
class ScriptedSpeakerChannel : public SpeakerChannel {
public:
    explicit ScriptedSpeakerChannel(const AudioFormat& format) : format_(format) {}
    void write(const std::uint8_t* bytes, std::size_t count) override {
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
    void pause(bool paused) override { paused_ = paused; }
    void reset() override { pending_.clear(); }
    void take_played(AudioClock::time_point now, std::vector<std::uint8_t>& played) override {
        if (paused_ || pending_.empty()) {
            clock_running_ = false; // nothing plays: no time is owed
            return;
        }
        // The first call that finds something to play only starts the clock; bytes are reported
        // from the next call on.
        if (!clock_running_) {
            clock_running_ = true;
            clock_start_ = now;
            consumed_ = 0;
            return;
        }
        const std::uint64_t due = frames_in(now - clock_start_, format_.rate);
        if (due <= consumed_)
            return;
        const std::size_t align = format_.block_align();
        // Whole frames are due, but never more bytes than are waiting.
        const std::size_t bytes =
            std::min<std::uint64_t>(pending_.size(), (due - consumed_) * align);
        // Moves on by the full time even when fewer bytes were waiting, so data written later is
        // not played faster to catch up.
        consumed_ = due;
        played.insert(played.end(), pending_.begin(), pending_.begin() + std::ptrdiff_t(bytes));
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(bytes));
    }
    // Stays true while paused, as the bytes still wait.
    bool busy() const override { return !pending_.empty(); }

private:
    AudioFormat format_;
    std::deque<std::uint8_t> pending_;
    bool paused_ = false;
    bool clock_running_ = false;
    AudioClock::time_point clock_start_;
    std::uint64_t consumed_ = 0;
};

} // namespace

std::unique_ptr<Microphone> scripted_microphone(ScriptedMicrophone& script) {
    return std::make_unique<ScriptedMicrophoneDevice>(script);
}

std::unique_ptr<SpeakerChannel> scripted_speaker(const AudioFormat& format) {
    return std::make_unique<ScriptedSpeakerChannel>(format);
}

} // namespace device

/*
 * Collects the samples of a recording and turns the gaps between them into pause events. The owner
 * calls start, then make_current, and finish once the recording is no longer current. feed_current
 * holds the lock for the whole sample, so when make_current(nullptr) returns, no feed is still at
 * work on the old recording.
 */
#include "recorder/macro_recording.h"

namespace stepcaster {
namespace {

// Pauses this short are the driver's own rhythm, not the user's.
constexpr std::uint32_t kShortestPause = 20;

std::mutex& shared_lock() {
    static std::mutex lock;
    return lock;
}

MacroRecording* g_current = nullptr;

} // namespace

void MacroRecording::start(int screen_width, int screen_height) {
    std::lock_guard<std::mutex> guard(shared_lock());
    events_.clear();
    last_tick_ = 0;
    left_ = (screen_width - kStopSquare) / 2;
    top_ = (screen_height - kStopSquare) / 2;
}

void MacroRecording::on_sample(int x, int y, std::uint32_t flags, std::uint32_t now) {
    std::lock_guard<std::mutex> guard(shared_lock());
    on_sample_locked(x, y, flags, now);
}

// Expects the lock to be held: std::mutex is not recursive, so feed_current cannot go through
// on_sample.
void MacroRecording::on_sample_locked(int x, int y, std::uint32_t flags, std::uint32_t now) {
    // A dropped sample leaves last_tick_ alone, so the wait before the stop tap is not recorded.
    if (x >= left_ && x <= left_ + kStopSquare && y >= top_ && y <= top_ + kStopSquare)
        return;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x20 is 48
    // ms.
    if (last_tick_ != 0 && now - last_tick_ > kShortestPause)
        events_.push_back(MacroEvent::delay(now - last_tick_));
    last_tick_ = now;
    events_.push_back(MacroEvent::stylus(std::uint32_t(x), std::uint32_t(y), flags));
}

std::vector<MacroEvent> MacroRecording::finish() {
    std::lock_guard<std::mutex> guard(shared_lock());
    std::vector<MacroEvent> events = events_;
    // Only the last stylus event matters; without its release a replay would end with the button
    // held down.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->type != MacroEvent::StylusEvent)
            continue;
        if (it->flags & kSampleDown)
            events.push_back(MacroEvent::stylus(it->x, it->y, kSampleValid));
        break;
    }
    return events;
}

void MacroRecording::make_current(MacroRecording* recording) {
    std::lock_guard<std::mutex> guard(shared_lock());
    g_current = recording;
}

void MacroRecording::feed_current(int x, int y, std::uint32_t flags, std::uint32_t now) {
    std::lock_guard<std::mutex> guard(shared_lock());
    if (g_current)
        g_current->on_sample_locked(x, y, flags, now);
}

} // namespace stepcaster

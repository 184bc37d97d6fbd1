#pragma once
// The taps of one recording as the touch driver's thread hands them over: the first sample of
// each stroke and each release, with the pauses between them, leaving out the stop square. The
// main thread starts and finishes it; one lock covers the events and which recording is current.
#include "recorder/macro_file.h"

#include <mutex>
#include <vector>

namespace stepcaster {

// The stop square's side, in screen pixels.
inline constexpr int kStopSquare = 10;

class MacroRecording {
public:
    // Clears the events and places the stop square at the centre of the screen as it is now.
    void start(int screen_width, int screen_height);
    // A sample at `now` (milliseconds); pauses over 20 ms are kept.
    void on_sample(int x, int y, std::uint32_t flags, std::uint32_t now);
    // The events, with a release added when the last stroke ended on the stop square.
    std::vector<MacroEvent> finish();
    int square_left() const { return left_; }
    int square_top() const { return top_; }

    // Makes `recording` the one the touch driver feeds (null: none).
    static void make_current(MacroRecording* recording);
    // Hands a sample to the current recording, if any.
    static void feed_current(int x, int y, std::uint32_t flags, std::uint32_t now);

private:
    void on_sample_locked(int x, int y, std::uint32_t flags, std::uint32_t now);

    std::vector<MacroEvent> events_;
    std::uint32_t last_tick_ = 0;
    int left_ = 0, top_ = 0;
};

} // namespace stepcaster

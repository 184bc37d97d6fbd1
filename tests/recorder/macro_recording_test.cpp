// What a recording keeps of the samples the touch driver hands it, by the time they came.
#include "recorder/macro_recording.h"

#include <gtest/gtest.h>

namespace {

using stepcaster::MacroEvent;
using stepcaster::MacroRecording;

// Feeds timed stylus samples to a recording and compares the events it keeps. Samples reach it
// through a static entry point that passes them to whichever recording is current, or directly
// through on_sample. Start takes the screen size, which places the stop square, and finish hands
// back the events. Times are in milliseconds, and only the gaps between them show up, as pauses.
struct Sample {
    int x, y;
    std::uint32_t flags, now;
};

// Runs one whole recording: it is started before it becomes current, and is no longer current when
// the local object goes away.
std::vector<MacroEvent> record(int width, int height, std::initializer_list<Sample> samples) {
    MacroRecording recording;
    recording.start(width, height);
    MacroRecording::make_current(&recording);
    for (const Sample& s : samples)
        MacroRecording::feed_current(s.x, s.y, s.flags, s.now);
    MacroRecording::make_current(nullptr);
    MacroRecording::feed_current(1, 1, 3, 99999); // after the recording: nobody hears it
    return recording.finish();
}

// On a 240 by 320 screen the stop square runs from 115 to 125 across and 155 to 165 down, edges
// included, so x = 126 is just outside. Samples on it leave neither events nor a pause: the third
// case begins with the press at 5200. Only a gap above 20 ms becomes a pause. A stroke that ends
// on the square is released at its last kept point, (20, 30), without the 500 ms gap.
TEST(MacroRecording, KeepsTapsAndPausesOverTwentyMillisecondsAndLeavesOutTheStopSquare) {
    const struct {
        const char* what;
        int width, height;
        std::initializer_list<Sample> samples;
        std::vector<MacroEvent> events;
    } cases[] = {
        {"a tap held 100 ms",
         240,
         320,
         {{120, 40, 3, 5000}, {120, 40, 1, 5100}},
         {MacroEvent::stylus(120, 40, 3), MacroEvent::delay(100), MacroEvent::stylus(120, 40, 1)}},
        {"20 ms is no pause",
         240,
         320,
         {{10, 10, 3, 5000}, {10, 10, 1, 5020}},
         {MacroEvent::stylus(10, 10, 3), MacroEvent::stylus(10, 10, 1)}},
        {"21 ms is",
         240,
         320,
         {{10, 10, 3, 5000}, {10, 10, 1, 5021}},
         {MacroEvent::stylus(10, 10, 3), MacroEvent::delay(21), MacroEvent::stylus(10, 10, 1)}},
        {"the stop square's corners",
         240,
         320,
         {{115, 155, 3, 5000}, {125, 165, 1, 5100}, {126, 155, 3, 5200}, {126, 155, 1, 5300}},
         {MacroEvent::stylus(126, 155, 3), MacroEvent::delay(100),
          MacroEvent::stylus(126, 155, 1)}},
        {"the centre column far above",
         240,
         320,
         {{120, 10, 3, 5000}, {120, 10, 1, 5010}},
         {MacroEvent::stylus(120, 10, 3), MacroEvent::stylus(120, 10, 1)}},
        {"the square of a landscape screen",
         320,
         240,
         {{155, 115, 3, 5000}, {155, 115, 1, 5010}},
         {}},
        {"a stroke ending on the square gets its release",
         480,
         640,
         {{20, 30, 3, 5000}, {240, 320, 1, 5500}},
         {MacroEvent::stylus(20, 30, 3), MacroEvent::stylus(20, 30, 1)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record(c.width, c.height, c.samples), c.events) << c.what;
}

TEST(MacroRecording, StartingAgainForgetsTheLastRecording) {
    MacroRecording recording;
    recording.start(240, 320);
    recording.on_sample(10, 10, 3, 1000);
    recording.on_sample(10, 10, 1, 2000);
    // The second start must drop the last sample's time as well as the events, or the gap from
    // 2000 to 9000 would appear as a pause of 7000 ms.
    recording.start(240, 320);
    recording.on_sample(20, 20, 3, 9000);
    // Only a press was fed, so finish itself adds the release, at the same point.
    EXPECT_EQ(recording.finish(), (std::vector<MacroEvent>{MacroEvent::stylus(20, 20, 3),
                                                           MacroEvent::stylus(20, 20, 1)}));
}

} // namespace

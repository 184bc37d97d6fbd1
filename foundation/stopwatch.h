#pragma once
// A millisecond stopwatch on GetTickCount that reports seconds, and the seconds since start-up.
#include "platform/kernel.h"

namespace os {

class Stopwatch {
public:
    Stopwatch();
    // Starts again; returns the new start stamp.
    double restart();
    // Seconds since the start, with millisecond resolution.
    double elapsed() const;
    // Seconds since the start; the start becomes now.
    double lap();

private:
    double start_; // GetTickCount at the start
};

// Seconds since the program's static data were initialised.
double uptime_seconds();

} // namespace os

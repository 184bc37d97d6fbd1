#include "foundation/stopwatch.h"

namespace os {
namespace {

double now() {
    return static_cast<double>(GetTickCount());
}

// Stamped while the program's static data are initialised, before its entry runs.
const Stopwatch g_since_start;

} // namespace

Stopwatch::Stopwatch() : start_(now()) {}

double Stopwatch::restart() {
    start_ = now();
    return start_;
}

double Stopwatch::elapsed() const {
    // Counted modulo 2^32, so that the wrap of the tick count after 49.7 days does not turn the
    // time into a negative one.
    const DWORD ms = GetTickCount() - static_cast<DWORD>(start_);
    return static_cast<double>(ms) * 0.001;
}

double Stopwatch::lap() {
    const double seconds = elapsed();
    restart();
    return seconds;
}

double uptime_seconds() {
    return g_since_start.elapsed();
}

} // namespace os

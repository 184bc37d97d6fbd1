/*
 * Turns measured values into fixed-point text; percent() and milliseconds() check the divisor
 * first and leave the rounding to fixed().
 */
#include "bench/recognition/report.h"

#include <iomanip>
#include <sstream>

namespace recognition_bench {

std::string fixed(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

std::string percent(long part, long whole) {
    if (whole <= 0)
        return "-";
    return fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + "%";
}

std::string milliseconds(double cpu_seconds, double audio_seconds) {
    if (audio_seconds <= 0)
        return "-";
    // 1.5 CPU seconds over 600 seconds of audio give "2.500 ms".
    return fixed(1000.0 * cpu_seconds / audio_seconds, 3) + " ms";
}

} // namespace recognition_bench

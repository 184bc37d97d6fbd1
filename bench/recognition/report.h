#pragma once
// Figures as the benchmark prints them.
#include <string>

namespace recognition_bench {

// "87.5%", or "-" when there is nothing to divide.
std::string percent(long part, long whole);
// CPU seconds per second of audio as "1.234 ms", or "-".
std::string milliseconds(double cpu_seconds, double audio_seconds);
std::string fixed(double value, int decimals);

} // namespace recognition_bench

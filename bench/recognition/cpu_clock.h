#pragma once
// The process's CPU time, for costs that do not depend on what else the machine is doing.
#include <ctime>

namespace recognition_bench {

class CpuClock {
public:
    CpuClock() : last_(std::clock()) {}
    // CPU seconds since construction or the previous lap.
    double lap() {
        const std::clock_t now = std::clock();
        const double seconds = static_cast<double>(now - last_) / CLOCKS_PER_SEC;
        last_ = now;
        return seconds;
    }

private:
    std::clock_t last_;
};

} // namespace recognition_bench

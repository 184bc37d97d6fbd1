#include "bench/system/wake_cost.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace system_bench {
namespace {

// The spacing of the polls measured (0.2 s): a longer sleep finds colder caches.
constexpr auto kSleep = std::chrono::milliseconds(200);
constexpr int kSleeps = 30;

struct ThreadSchedule {
    double cpu_ns = 0;
    double runs = 0;
};

ThreadSchedule this_thread_schedule() {
    std::ifstream in("/proc/thread-self/schedstat");
    ThreadSchedule s;
    double wait_ns = 0;
    in >> s.cpu_ns >> wait_ns >> s.runs;
    return s;
}

} // namespace

double bare_wake_cpu_us() {
    double result = 0;
    // A thread of its own: its runs are only these sleeps.
    std::thread sleeper([&result] {
        std::this_thread::sleep_for(kSleep);
        const ThreadSchedule before = this_thread_schedule();
        for (int i = 0; i < kSleeps; ++i)
            std::this_thread::sleep_for(kSleep);
        const ThreadSchedule after = this_thread_schedule();
        if (after.runs > before.runs)
            result = (after.cpu_ns - before.cpu_ns) / (after.runs - before.runs) / 1e3;
    });
    sleeper.join();
    return result;
}

} // namespace system_bench

#include "bench/system/wake_cost.h"

#include "bench/system/wakeups.h"

#include <chrono>
#include <optional>
#include <thread>

namespace system_bench {
namespace {

// The spacing of the polls measured (0.2 s): a longer sleep finds colder caches.
constexpr auto kSleep = std::chrono::milliseconds(200);
constexpr int kSleeps = 30;

} // namespace

double bare_wake_cpu_us() {
    double result = 0;
    // A thread of its own: its runs are only these sleeps.
    std::thread sleeper([&result] {
        std::this_thread::sleep_for(kSleep);
        const std::optional<Schedule> before = thread_schedule("/proc/thread-self");
        for (int i = 0; i < kSleeps; ++i)
            std::this_thread::sleep_for(kSleep);
        const std::optional<Schedule> after = thread_schedule("/proc/thread-self");
        if (before && after && after->runs > before->runs)
            result = (after->cpu_ms - before->cpu_ms) * 1e3 / (after->runs - before->runs);
    });
    sleeper.join();
    return result;
}

} // namespace system_bench

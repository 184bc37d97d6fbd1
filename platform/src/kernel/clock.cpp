/*
 * Supplies the time from the monotonic clock or, in tests, from a counter that the tests set and
 * advance. Each change of source or of test time also notifies the waiters, which may be sleeping
 * on the old time.
 */
#include "clock.h"

#include "handle_table.h"
#include "platform/kernel.h"
#include "platform/test_hooks.h"

#include <atomic>
#include <time.h>

namespace platform {
namespace {
std::atomic<bool> g_test_clock{false};
std::atomic<std::uint64_t> g_test_now{0};
} // namespace

std::uint64_t now_ms() {
    if (g_test_clock.load(std::memory_order_acquire))
        return g_test_now.load(std::memory_order_acquire);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
}

bool test_clock_active() {
    return g_test_clock.load(std::memory_order_acquire);
}

} // namespace platform

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps after about 49.7 days.
    return static_cast<DWORD>(platform::now_ms());
}

void PlatformTest_UseTestClock(DWORD start_ms) {
    // The time is stored before the flag, so a reader that sees the flag set also sees this start
    // time.
    platform::g_test_now.store(start_ms, std::memory_order_release);
    platform::g_test_clock.store(true, std::memory_order_release);
    platform::notify_waiters();
}

void PlatformTest_AdvanceClock(DWORD ms) {
    {
        std::lock_guard<std::mutex> guard(platform::wait_mutex());
        platform::g_test_now.fetch_add(ms, std::memory_order_acq_rel);
        platform::notify_waiters_locked();
    }
}

void PlatformTest_UseRealClock() {
    platform::g_test_clock.store(false, std::memory_order_release);
    platform::notify_waiters();
}

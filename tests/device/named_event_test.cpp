/*
 * Exercises named events through Win32-style calls: how many waiters one set releases, how waits
 * on several objects choose and consume, how time-outs are measured, and which handles are
 * refused. Tests that need a blocked thread start it, call wait_until_waiting with the number of
 * waits that should be pending, and only then signal, so the set cannot come before the wait. Most
 * end states are read with zero time-out waits, which do not block but do consume an auto-reset
 * event.
 */
#include "tests/device/device_fixture.h"

#include "platform/kernel.h"
#include "platform/test_hooks.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace device_test {
namespace {

using NamedEventDevice = DeviceTest;
using NamedWaitDevice = DeviceTest;

TEST_F(NamedEventDevice, AutoResetEventWakesExactlyOneWaiterPerSet) {
    Handle event(CreateEventW(nullptr, FALSE, FALSE, u"SYSTEM/ShellAPIReady"));
    ASSERT_TRUE(event);
    std::atomic<int> woken{0};
    auto wait = [&] {
        if (WaitForSingleObject(event.get(), INFINITE) == WAIT_OBJECT_0)
            ++woken;
    };
    std::thread first(wait), second(wait);
    ASSERT_TRUE(wait_until_waiting(2));

    ASSERT_TRUE(SetEvent(event.get()));
    // One wait ended and took the signal; the other is still held by the device.
    ASSERT_TRUE(wait_until_waiting(1));
    EXPECT_EQ(woken.load(), 1);

    // The first set is already used up, so without this one the remaining thread would stay in its
    // infinite wait and a join would hang.
    ASSERT_TRUE(SetEvent(event.get()));
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 2);
    // Two sets against two waiters leave the auto-reset event clear.
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT) << "a set was not consumed";
}

TEST_F(NamedEventDevice, ManualResetEventWakesEveryWaiterAndStaysSetUntilReset) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, u"Manual"));
    ASSERT_TRUE(event);
    // Opening the name gives the same event; its own arguments do not change it.
    Handle again(CreateEventW(nullptr, FALSE, TRUE, u"Manual"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The second create asked for a set event, so a time-out shows that its initial state was
    // ignored.
    EXPECT_EQ(WaitForSingleObject(again.get(), 0), WAIT_TIMEOUT);

    std::atomic<int> woken{0};
    auto wait = [&] {
        if (WaitForSingleObject(event.get(), INFINITE) == WAIT_OBJECT_0)
            ++woken;
    };
    std::thread first(wait), second(wait);
    ASSERT_TRUE(wait_until_waiting(2));
    // Setting through the second handle has to free both threads blocked on the first. It also
    // shows that the event kept its manual reset although the second create passed FALSE for it.
    ASSERT_TRUE(SetEvent(again.get()));
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event.get()));
    EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);
}

TEST_F(NamedWaitDevice, WaitOnTwoEventsReturnsTheSignalledOne) {
    Handle run(CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterRunEvent"));
    Handle stop(CreateEventW(nullptr, FALSE, FALSE, u"ZarniStepcasterStopEvent"));
    ASSERT_TRUE(run && stop);
    HANDLE both[2] = {run.get(), stop.get()};

    ASSERT_TRUE(SetEvent(stop.get()));
    // stop sits at index 1, hence WAIT_OBJECT_0 + 1. This poll also consumes the auto-reset
    // signal, so the same call times out next.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    // A blocked wait-any ends with the event set later.
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, both, FALSE, INFINITE); });
    ASSERT_TRUE(wait_until_waiting(1));
    ASSERT_TRUE(SetEvent(run.get()));
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);

    // Wait-all takes nothing until every event is set, then takes them all.
    ASSERT_TRUE(SetEvent(run.get()));
    // Only run is set. Had this failed wait-all consumed it, the one after setting stop would time
    // out too.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(stop.get()));
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(NamedWaitDevice, TimeOutReturnsWaitTimeoutNotBeforeItsTime) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, u"Never set"));
    ASSERT_TRUE(event);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event.get(), 300), WAIT_TIMEOUT);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

TEST_F(NamedWaitDevice, DeviceWaitsKeepRealTimeWhileTheTestClockHoldsLocalOnes) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, u"Real time"));
    ASSERT_TRUE(event);
    PlatformTest_UseTestClock(1000);
    // The test clock never moves, yet the device's time-out passes.
    EXPECT_EQ(WaitForSingleObject(event.get(), 50), WAIT_TIMEOUT);
    // The check above is an EXPECT, so even when it fails this line is reached and the real clock
    // comes back.
    PlatformTest_UseRealClock();
}

TEST_F(NamedWaitDevice, SetMixingLocalAndNamedHandlesIsRefused) {
    Handle named(CreateEventW(nullptr, TRUE, TRUE, u"Mixed"));
    Handle local(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    ASSERT_TRUE(named && local);
    // Both events are created set, so neither mode can fail for lack of a signal; only the mix of
    // an unnamed and a named handle is left as the cause.
    HANDLE set[2] = {local.get(), named.get()};
    for (BOOL all : {FALSE, TRUE}) {
        // Clearing the error each round keeps the code left by the FALSE round from satisfying the
        // check in the TRUE round.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(2, set, all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST_F(NamedWaitDevice, NamesAreOneSpaceAcrossKinds) {
    Handle mutex(CreateMutexW(nullptr, FALSE, u"Zarni Talkmesh"));
    ASSERT_TRUE(mutex);
    SetLastError(0);
    // The mutex holds this name, so creating another kind gives no handle and
    // ERROR_INVALID_HANDLE. ERROR_ALREADY_EXISTS is for a second create of the same kind, which
    // does give a handle.
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"Zarni Talkmesh"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(mutex.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace
} // namespace device_test

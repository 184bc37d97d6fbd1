// Timers on the UI thread, on the test clock.
#include "foundation/active.h"
#include "foundation/timer.h"

#include "platform/test_hooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Notes each expiry in order and then runs the optional hook, which lets a test restart a timer
// from inside its own callback. The stored pointers serve for comparison and are not followed.
class Recorder : public os::TimerListener {
public:
    void on_timer(os::Timer& timer) override {
        fired.push_back(&timer);
        if (then)
            then(timer);
    }
    std::vector<os::Timer*> fired;
    std::function<void(os::Timer&)> then;
};

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is switched before the scheduler exists, so that any time it reads comes from
        // the test clock.
        PlatformTest_UseTestClock(5000);
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Timers");
    }
    // Messages still queued are dispatched while the scheduler is alive; only then is it destroyed
    // and the real clock put back.
    void TearDown() override {
        pump();
        scheduler_.reset();
        PlatformTest_UseRealClock();
    }
    // Dispatches until the queue is empty. Timers fire from message dispatch, so moving the clock
    // alone calls no listener.
    static void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    // The clock jumps in one step and the listeners see only its end, which is why tests stop 1 ms
    // short of a due time to prove that nothing fires early.
    static void advance(DWORD ms) {
        PlatformTest_AdvanceClock(ms);
        pump();
    }
    Recorder recorder_;
    std::unique_ptr<os::CActiveScheduler> scheduler_;
};

TEST_F(Timers, ZeroOrNegativeIntervalFiresInTheNextPassNeverInsideStart) {
    // 0.0004 s is 0.4 ms and rounds to 0, so it behaves like zero.
    for (double seconds : {0.0, -3.0, 0.0004}) {
        SCOPED_TRACE(seconds);
        recorder_.fired.clear();
        os::Timer timer(&recorder_);
        timer.start(seconds);
        EXPECT_TRUE(recorder_.fired.empty());
        EXPECT_TRUE(timer.is_active());
        pump();
        ASSERT_EQ(recorder_.fired.size(), 1u);
        EXPECT_EQ(recorder_.fired[0], &timer);
        EXPECT_FALSE(timer.is_active());
    }
}

TEST_F(Timers, IntervalsRoundToTheNearestMillisecond) {
    os::Timer timer(&recorder_);
    // 0.6 ms rounds up to 1 ms; cut down to 0, it would fire in the first pump.
    timer.start(0.0006);
    pump();
    EXPECT_TRUE(recorder_.fired.empty());
    advance(1);
    EXPECT_EQ(recorder_.fired.size(), 1u);
}

TEST_F(Timers, RestartingCancelsThePendingExpiry) {
    os::Timer timer(&recorder_);
    timer.start(1.0);
    advance(500);
    // Due at 1000 ms at first, now at 1500. The next steps reach 1100, past the old time, then
    // 1499, then 1500.
    timer.start(1.0);
    advance(600);
    EXPECT_TRUE(recorder_.fired.empty());
    advance(399);
    EXPECT_TRUE(recorder_.fired.empty());
    advance(1);
    EXPECT_EQ(recorder_.fired.size(), 1u);
    // A timer fires once for each start, so a long wait adds nothing.
    advance(5000);
    EXPECT_EQ(recorder_.fired.size(), 1u);
}

TEST_F(Timers, CancelWhenTheExpiryAlreadyWaitsToRunStopsIt) {
    os::Timer timer(&recorder_);
    timer.start(0.01);
    // Not advance(), which would pump everything and run the expiry before cancel() gets its
    // chance.
    PlatformTest_AdvanceClock(10);
    // Only the window timer's message: the expiry is now ready but has not run.
    MSG m;
    while (PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        DispatchMessageW(&m);
    EXPECT_TRUE(recorder_.fired.empty());
    timer.cancel();
    EXPECT_FALSE(timer.is_active());
    pump();
    EXPECT_TRUE(recorder_.fired.empty());
}

TEST_F(Timers, TimersExpireInDueOrderThroughOneWindowTimer) {
    os::Timer a(&recorder_), b(&recorder_), c(&recorder_);
    // Started in the order a, b, c but due at 300, 100 and 200 ms, so the expected order is b, c,
    // a.
    a.start(0.3);
    b.start(0.1);
    c.start(0.2);
    advance(100);
    advance(100);
    advance(100);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&b, &c, &a}));
}

TEST_F(Timers, LongIntervalsFire) {
    os::Timer longest(&recorder_), long_one(&recorder_), short_one(&recorder_);
    long_one.start(10'000.0); // 10,000,000 ms
    longest.start(20 * 24 * 3600.0);
    short_one.start(1.0);
    advance(1000);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&short_one}));
    // Stops at 9,999,999 ms, one short of long_one.
    advance(10'000'000 - 1000 - 1);
    EXPECT_EQ(recorder_.fired.size(), 1u);
    advance(1);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&short_one, &long_one}));
    // The clock stands 10,000,000 ms after the start, so this step ends exactly at 20 days, or
    // 1,728,000,000 ms.
    advance(20u * 24 * 3600 * 1000 - 10'000'000);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&short_one, &long_one, &longest}));
}

TEST_F(Timers, ListenerMayStartItsTimerAgainAndDestroyingARunningTimerCancelsIt) {
    recorder_.then = [](os::Timer& t) { t.start(0.2); };
    os::Timer periodic(&recorder_);
    periodic.start(0.2);
    for (int i = 0; i < 3; ++i)
        advance(200);
    EXPECT_EQ(recorder_.fired.size(), 3u);
    EXPECT_TRUE(periodic.is_active());
    recorder_.then = nullptr;
    {
        // Leaves scope before it is due. Without a cancel in its destructor the last advance would
        // add a fourth entry.
        os::Timer doomed(&recorder_);
        doomed.start(0.1);
    }
    periodic.cancel();
    advance(1000);
    EXPECT_EQ(recorder_.fired.size(), 3u);
}

TEST_F(Timers, ATimerDueShortlyBeforeAnotherWaitsForItButNeverFiresEarly) {
    os::Timer first(&recorder_), second(&recorder_), apart(&recorder_);
    // Counted from here, first is due at 200 ms, second at 205 and apart at 235. The steps below
    // stop at 199, 200, 205, 234 and 235.
    first.start(0.2);
    advance(5);
    second.start(0.2); // 5 ms after first
    apart.start(0.23); // 30 ms after second: on its own
    advance(194);
    EXPECT_TRUE(recorder_.fired.empty());
    advance(1); // first is due, and waits for second
    EXPECT_TRUE(recorder_.fired.empty());
    advance(5);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&first, &second}));
    advance(29);
    EXPECT_EQ(recorder_.fired.size(), 2u);
    advance(1);
    EXPECT_EQ(recorder_.fired, (std::vector<os::Timer*>{&first, &second, &apart}));
}

TEST_F(Timers, PollsRestartedAFewMillisecondsApartKeepWakingTheThreadOnceARound) {
    os::Timer slow(&recorder_), quick(&recorder_);
    // The first to run restarts and then takes 3 ms, so the other restarts 3 ms later.
    recorder_.then = [&](os::Timer& t) {
        t.start(0.2);
        if (&t == &slow)
            PlatformTest_AdvanceClock(3);
    };
    slow.start(0.2);
    quick.start(0.2);
    // Counts wake-ups to compare with expiries. If each timer woke the thread by itself the two
    // numbers would be equal; sharing a wake-up gives two expiries for each.
    int window_timers = 0;
    for (int ms = 0; ms < 2000; ++ms) {
        PlatformTest_AdvanceClock(1);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            window_timers += m.message == WM_TIMER ? 1 : 0;
            DispatchMessageW(&m);
        }
    }
    // The first round comes at 200 ms and later ones about 203 ms apart, so nine rounds, or 18
    // expiries, fit in the run.
    EXPECT_GE(recorder_.fired.size(), 18u);
    EXPECT_EQ(window_timers * 2, int(recorder_.fired.size()));
    // The hook refers to locals of this test, and TearDown pumps once more after they are gone.
    recorder_.then = nullptr;
}

} // namespace

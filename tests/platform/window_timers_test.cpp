// Window and thread timers on the test clock.
#include "window_test_util.h"

#include <atomic>
#include <thread>

using namespace window_test;

namespace {

using WindowTimers = WindowFixture;

// Moves a test clock forward by hand, pumps the message queue and compares the ids of the WM_TIMER
// messages a window has seen, in the order they came. The clock has to move before the pump, since
// it is the pump that brings the due ticks to the window. The list of seen ids grows until the
// journal is cleared, so later expectations in a test repeat the earlier ids. One test measures
// real time instead, and the last two block in GetMessageW while a second thread moves the clock
// or posts.
std::vector<WPARAM> timer_ids(HWND w) {
    std::vector<WPARAM> ids;
    for (const Seen& s : seen_of(w, WM_TIMER))
        ids.push_back(s.wparam);
    return ids;
}

TEST_F(WindowTimers, DueTimersFireInDueOrderAndRearmByTheirInterval) {
    HWND w = make(0);
    SetTimer(w, 1, 30, nullptr);
    SetTimer(w, 2, 10, nullptr);
    SetTimer(w, 3, 20, nullptr);
    PlatformTest_AdvanceClock(9);
    pump();
    // At 9 ms even the shortest interval, 10 ms, is not over.
    EXPECT_TRUE(timer_ids(w).empty());
    PlatformTest_AdvanceClock(21); // all three are due now
    pump();
    // At 30 ms the timers are overdue since 10, 20 and 30 ms, which gives the order 2, 3, 1. Timer
    // 2 has had time for three ticks but delivers one.
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{2, 3, 1}));
    // Each fired once, however late; the next expiry counts from the moment it fired.
    PlatformTest_AdvanceClock(10);
    pump();
    // All three were rearmed at 30 ms, so they are due at 60, 40 and 50 ms; at 40 ms only timer 2
    // has come round.
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{2, 3, 1, 2}));
    // This reaches 50 ms, where timer 3 (30 + 20) and timer 2 (40 + 10) are due together. Timer 3
    // was armed at 30 ms and timer 2 at 40 ms, so 3 goes first.
    PlatformTest_AdvanceClock(10);
    pump();
    // Equal due times go in the order the timers were last armed.
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{2, 3, 1, 2, 3, 2}));
}

TEST_F(WindowTimers, KillInsideTheHandlerHoldsAndSettingAgainRestarts) {
    HWND w = make(0);
    // The timer is killed while its own message is being handled, so a rearm on firing must not
    // bring it back.
    Journal::get().on(w, [](HWND hwnd, UINT msg, WPARAM id, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_TIMER && id == 1)
            KillTimer(hwnd, 1);
        return std::nullopt;
    });
    SetTimer(w, 1, 10, nullptr);
    SetTimer(w, 2, 10, nullptr);
    PlatformTest_AdvanceClock(10);
    pump();
    // Ten more intervals pass in one step: timer 2 adds a single tick and the killed timer 1 adds
    // none.
    PlatformTest_AdvanceClock(100);
    pump();
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{1, 2, 2}));
    // Killing a timer that is already gone reports failure.
    EXPECT_FALSE(KillTimer(w, 1));

    // Setting a running timer again starts its interval over.
    Journal::get().clear();
    SetTimer(w, 2, 10, nullptr);
    PlatformTest_AdvanceClock(8);
    // Set again 8 ms into its interval, the timer is due at 18 ms instead of 10. It is therefore
    // still silent at 16 ms and fires after the last 2 ms.
    SetTimer(w, 2, 10, nullptr);
    PlatformTest_AdvanceClock(8);
    pump();
    EXPECT_TRUE(timer_ids(w).empty());
    PlatformTest_AdvanceClock(2);
    pump();
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{2}));
}

TEST_F(WindowTimers, LongIntervalsFire) {
    HWND w = make(0);
    SetTimer(w, 1, 10'000'000, nullptr);
    SetTimer(w, 2, 0x7FFFFFFF, nullptr);
    PlatformTest_AdvanceClock(9'999'999);
    pump();
    EXPECT_TRUE(timer_ids(w).empty());
    PlatformTest_AdvanceClock(1);
    pump();
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{1}));
    // The clock now stands at 0x7FFFFFFF ms, exactly when timer 2 is due. Timer 1 was rearmed for
    // 20,000,000 ms, so it is long overdue, comes first and still fires once.
    PlatformTest_AdvanceClock(0x7FFFFFFF - 10'000'000);
    pump();
    EXPECT_EQ(timer_ids(w), (std::vector<WPARAM>{1, 1, 2}));
}

std::vector<std::pair<HWND, UINT_PTR>> g_callbacks;

// A timer callback is a plain function pointer and cannot capture anything, so the calls are
// collected in a global that the test clears first.
void record_callback(HWND w, UINT msg, UINT_PTR id, DWORD) {
    if (msg == WM_TIMER)
        g_callbacks.emplace_back(w, id);
}

TEST_F(WindowTimers, CallbackTimersRunTheirCallbackAndThreadTimersGetTheirOwnIds) {
    g_callbacks.clear();
    HWND w = make(0);
    SetTimer(w, 5, 10, record_callback);
    // Without a window the id passed in does not name the timer; the returned one does, and it is
    // needed to recognise the callback and to kill the timer.
    UINT_PTR a = SetTimer(nullptr, 0, 10, record_callback);
    UINT_PTR b = SetTimer(nullptr, 0, 10, record_callback);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    PlatformTest_AdvanceClock(10);
    pump();
    EXPECT_TRUE(timer_ids(w).empty()); // the callback, not the window procedure
    ASSERT_EQ(g_callbacks.size(), 3u);
    EXPECT_EQ(g_callbacks[0], std::make_pair(w, UINT_PTR(5)));
    EXPECT_EQ(g_callbacks[1], std::make_pair(HWND(nullptr), a));
    EXPECT_EQ(g_callbacks[2], std::make_pair(HWND(nullptr), b));
    // The timers repeat, so each is still there to be killed after it has fired.
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
    EXPECT_TRUE(KillTimer(w, 5));
}

TEST_F(WindowTimers, TimersOfADestroyedWindowGoWithIt) {
    HWND w = make(0);
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    PlatformTest_AdvanceClock(10);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // A destroyed window's handle takes no new timer, and the returned id is 0.
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
}

// On the real clock: a timer waits for another due soon after it (within an eighth of its
// interval), so both come in one wake-up; one due much later keeps its own time.
TEST_F(WindowTimers, TimersDueCloseTogetherComeInOneWakeUpAndNeverEarly) {
    PlatformTest_UseRealClock();
    HWND w = make(0);
    // Read before the timers are set, so the time measured below cannot come out shorter than the
    // real wait.
    const DWORD set = GetTickCount();
    SetTimer(w, 1, 800, nullptr);   // may wait 100 ms
    SetTimer(w, 2, 880, nullptr);   // due 80 ms after the first
    SetTimer(w, 3, 60000, nullptr); // never joins them
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, WPARAM(1));
    EXPECT_GE(GetTickCount() - set, 880u) << "the first timer waited for the second";
    // PeekMessageW does not wait, so it finds the second timer only if that was due when the first
    // was delivered.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the second is due already";
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, WPARAM(2));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

using WindowTimersThreads = WindowFixture;

TEST_F(WindowTimersThreads, TestClockWakesABlockedGetMessage) {
    HWND w = make(0);
    SetTimer(w, 1, 1000, nullptr);
    std::atomic<bool> done{false};
    // GetMessageW blocks this thread, so another one has to move the clock until the timer is due.
    std::thread clock([&] {
        while (!done.load()) {
            PlatformTest_AdvanceClock(100);
            std::this_thread::yield();
        }
    });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    // Must come before the join, because the clock thread loops until it sees the flag.
    done = true;
    clock.join();
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(WindowTimersThreads, PostFromAnotherThreadWakesABlockedGetMessage) {
    // On Windows a thread can be posted to only once it has a message queue, so the window is made
    // before the poster starts.
    make(0);
    // Taken here because inside the lambda the call would return the poster's own id.
    const DWORD me = GetCurrentThreadId();
    std::thread poster([me] { PostThreadMessageW(me, WM_USER + 3, 0, 0); });
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(m.message, UINT(WM_USER + 3));
}

} // namespace

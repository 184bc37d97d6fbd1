// The tap-and-hold gesture on the test clock: a hold within a few pixels asks for the context
// menu once the hold time has passed; a release or a move away first gives 0 and stays queued.
#include "tests/platform/gdi_fixture.h"
#include "tests/platform/window_test_util.h"
#include "tests/support/temp_device_root.h"

#include "platform/gesture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Drives SHRecognizeGesture with injected pen messages and a clock that moves only when a test
// advances it. SetUp sets a hold time of 300 ms and takes the pen-down off the queue, the state in
// which a caller asks. recognize may block until the clock moves, so a helper thread advances it,
// with the atomic flag done telling that thread to stop before it is joined. next_pen_message then
// shows which messages the call consumed and which it left.
class Gesture : public window_test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        gdi_test::write_settings(root_, "screen=240x320\nhold_ms=300\n");
        window_ = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294});
        // The pen-down the caller has taken when it asks.
        PlatformTest_Pen(WM_LBUTTONDOWN, 50, 76);
        MSG m;
        EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    }

    DWORD recognize() {
        // The window's top is at 26, so this client point (50,50) is the screen point (50,76)
        // where the pen went down.
        SHRGINFO info{sizeof(SHRGINFO), window_, POINT{50, 50}, SHRG_RETURNCMD};
        return SHRecognizeGesture(&info);
    }

    // Takes the oldest queued mouse message and returns its number, or 0 if there is none.
    UINT next_pen_message() {
        MSG m{};
        return PeekMessageW(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ? m.message : 0;
    }

    test_support::TempDeviceRoot root_;
    HWND window_ = nullptr;
};

TEST_F(Gesture, HoldWithinTheRadiusAsksForTheContextMenuOnceTheHoldTimeHasPassed) {
    PlatformTest_Pen(WM_MOUSEMOVE, 53, 73); // a tremble of the hand
    const DWORD start = GetTickCount();
    std::atomic<bool> done{false};
    bool returned_early = true;
    // Stops 10 ms short of the hold time and waits 50 ms of real time, so that a call returning
    // too soon is caught. It then moves on in steps of 5 until the call returns. returned_early
    // needs no lock because it is read only after the join.
    std::thread clock([&] {
        PlatformTest_AdvanceClock(290);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        returned_early = done.load();
        while (!done.load()) {
            PlatformTest_AdvanceClock(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const DWORD result = recognize();
    done = true;
    clock.join();
    EXPECT_EQ(result, DWORD(GN_CONTEXTMENU));
    EXPECT_FALSE(returned_early) << "not before the hold time of the settings";
    EXPECT_GE(GetTickCount() - start, 300u);
    EXPECT_EQ(next_pen_message(), 0u) << "the tremble was part of the hold";
    PlatformTest_Pen(WM_LBUTTONUP, 53, 73);
    EXPECT_EQ(next_pen_message(), UINT(WM_LBUTTONUP)) << "the release is the caller's";
}

TEST_F(Gesture, ReleaseOrMoveAwayBeforeTheHoldGivesZeroAndStaysQueued) {
    struct Case {
        UINT message;
        int x, y;
    };
    // The two moves lie 14 pixels down and 20 to the left of the pen-down, well beyond the 3-pixel
    // tremble accepted above.
    const Case cases[] = {{WM_LBUTTONUP, 50, 76}, {WM_MOUSEMOVE, 50, 90}, {WM_MOUSEMOVE, 30, 76}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.message << " at " << c.x << "," << c.y);
        PlatformTest_Pen(c.message, c.x, c.y);
        // Should the gesture wait anyway, the clock ends the wait and the result tells.
        std::atomic<bool> done{false};
        // Gives the call about two seconds of real time before jumping the clock far past the
        // hold. A healthy run never gets there, as done ends the loop first.
        std::thread guard([&] {
            for (int i = 0; i < 2000 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!done.load())
                PlatformTest_AdvanceClock(10000);
        });
        const DWORD start = GetTickCount();
        EXPECT_EQ(recognize(), 0u);
        done = true;
        guard.join();
        // An unchanged clock shows that the result came from the queued message and not from the
        // guard ending a wait.
        EXPECT_EQ(GetTickCount(), start) << "at once";
        EXPECT_EQ(next_pen_message(), c.message);
        EXPECT_EQ(next_pen_message(), 0u);
        // The release lifted the pen, so it is put down again and that message taken, giving the
        // next case the same start as SetUp.
        if (c.message == WM_LBUTTONUP)
            PlatformTest_Pen(WM_LBUTTONDOWN, 50, 76), next_pen_message();
    }
}

TEST_F(Gesture, RefusesWhatItCannotRecognise) {
    SHRGINFO info{sizeof(SHRGINFO), window_, POINT{50, 50}, 0};
    EXPECT_EQ(SHRecognizeGesture(&info), 0u) << "only the command result is offered";
    info.dwFlags = SHRG_RETURNCMD;
    // The flag is valid by now, so the unknown window is the only reason left to refuse.
    info.hwndClient = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(SHRecognizeGesture(&info), 0u);
    EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
}

} // namespace

// Update regions and the WM_PAINT made from them.
#include "window_test_util.h"

using namespace window_test;

namespace {

using WindowPaint = WindowFixture;

// Paints through BeginPaint and keeps the rectangles it was given.
struct PaintLog {
    std::vector<RECT> rects;
    std::vector<BOOL> erase;
};

// Returns a handler that writes to `log` by reference, so the log must outlive the handler's use.
// BeginPaint validates the update region, which is why each update is logged only once.
Handler painter(PaintLog& log) {
    return [&log](HWND w, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        log.rects.push_back(ps.rcPaint);
        log.erase.push_back(ps.fErase);
        EndPaint(w, &ps);
        return 0;
    };
}

TEST_F(WindowPaint, InvalidatedAreasBecomeOnePaintOfTheirBoundsAfterOtherMessages) {
    HWND w = make(WS_VISIBLE);
    pump();
    PaintLog log;
    Journal::get().clear();
    // Set after clear(), which drops handlers along with the recorded messages.
    Journal::get().on(w, painter(log));
    RECT a{10, 10, 20, 20};
    RECT b{50, 60, 70, 200}; // reaches past the client: clipped
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    // Posted after both invalidations yet seen before the paint, because painting waits until no
    // posted message is left.
    PostMessageW(w, WM_USER, 0, 0);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(w, &pending, FALSE));
    pump();
    EXPECT_EQ(seen(w, {WM_USER, WM_PAINT}), (std::vector<std::string>{"USER+0", "PAINT"}));
    ASSERT_EQ(log.rects.size(), 1u);
    // The second area is cut at the client's bottom edge of 100, giving 50,60 to 70,100. Its
    // bounds together with 10,10 to 20,20 are 10,10 to 70,100.
    RECT expected{10, 10, 70, 100};
    EXPECT_TRUE(EqualRect(&log.rects[0], &expected));
    EXPECT_TRUE(EqualRect(&pending, &expected));
    EXPECT_FALSE(GetUpdateRect(w, &pending, FALSE));
}

TEST_F(WindowPaint, HiddenWindowKeepsItsUpdateUntilShownAndValidateRectTakesItBack) {
    HWND w = make(0);
    PaintLog log;
    Journal::get().on(w, painter(log));
    InvalidateRect(w, nullptr, FALSE);
    pump();
    EXPECT_TRUE(log.rects.empty());
    ShowWindow(w, SW_SHOWNA);
    pump();
    EXPECT_EQ(log.rects.size(), 1u);

    RECT all{0, 0, 100, 100};
    RECT top_half{0, 0, 100, 50};
    InvalidateRect(w, &all, FALSE);
    // Taking the top half out of the full 100 by 100 area leaves a plain rectangle, 0,50 to
    // 100,100, so the bounds reported are exactly what remains.
    ValidateRect(w, &top_half);
    RECT left{};
    ASSERT_TRUE(GetUpdateRect(w, &left, FALSE));
    RECT bottom_half{0, 50, 100, 100};
    EXPECT_TRUE(EqualRect(&left, &bottom_half));
    ValidateRect(w, nullptr);
    pump();
    EXPECT_EQ(log.rects.size(), 1u);
}

TEST_F(WindowPaint, PaintRepeatsUntilValidatedAndUpdateWindowPaintsAtOnce) {
    HWND w = make(WS_VISIBLE);
    pump();
    Journal::get().clear();
    int paints = 0;
    Journal::get().on(w, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_PAINT) {
            ++paints;
            return 0; // handled without BeginPaint: nothing is validated
        }
        return std::nullopt;
    });
    InvalidateRect(w, nullptr, FALSE);
    MSG m;
    // PM_REMOVE does not take WM_PAINT away for good: the message is made from the update region,
    // which this handler leaves as it was, so it returns on every peek.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, UINT(WM_PAINT));
        DispatchMessageW(&m);
    }
    EXPECT_EQ(paints, 3);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    PaintLog log;
    Journal::get().on(w, painter(log));
    // Asking for an erase makes BeginPaint send WM_ERASEBKGND, counted below.
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    ASSERT_EQ(log.rects.size(), 1u); // painted inside UpdateWindow
    EXPECT_EQ(seen(w, {WM_ERASEBKGND}).size(), 1u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    UpdateWindow(w); // nothing to paint: no message
    EXPECT_EQ(log.rects.size(), 1u);
}

TEST_F(WindowPaint, ShrinkingTheClientClipsWhatWaitsAndAnEmptyClientIsNeverPainted) {
    HWND w = make(WS_VISIBLE);
    pump();
    PaintLog log;
    Journal::get().on(w, painter(log));
    RECT corner{80, 80, 100, 100};
    InvalidateRect(w, &corner, FALSE);
    // The client becomes 0 wide and 40 high, so the waiting corner, which starts at 80,80, lies
    // wholly outside it and is dropped.
    SetWindowPos(w, nullptr, 0, 0, 0, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    EXPECT_TRUE(log.rects.empty());
    // Growing from an empty client exposes all of the new one, so the paint covers 0,0 to 30,40
    // and nothing of the old corner.
    SetWindowPos(w, nullptr, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    ASSERT_EQ(log.rects.size(), 1u);
    RECT expected{0, 0, 30, 40};
    EXPECT_TRUE(EqualRect(&log.rects[0], &expected));
}

} // namespace

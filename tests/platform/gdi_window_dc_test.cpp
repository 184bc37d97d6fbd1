// Window DCs: painting lands in the top-level window's surface, child windows at their offset,
// limited to their client area and, in a paint, to the update rectangle.
#include "gdi_fixture.h"
#include "platform/window.h"

namespace {

// Paints through window and paint DCs, then reads the top-level surface back to see where the
// paint stopped. SetUp makes a 50x40 popup with a 10x8 child at (5,6), and fill_everything paints
// far past both, so only the DC's own clipping limits the result. top_pixel reads through a fresh
// DC of the top window, in its client coordinates. TearDown destroys the windows first, then the
// class, then the brush that the class refers to.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class GdiWindowDc : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
    HBRUSH background = CreateSolidBrush(kBlue);
    HWND top = nullptr;
    HWND child = nullptr;

    void SetUp() override {
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hbrBackground = background;
        cls.lpszClassName = u"GdiWindowDcTest";
        ASSERT_NE(RegisterClassW(&cls), 0);
        top = CreateWindowExW(0, u"GdiWindowDcTest", u"top", WS_POPUP | WS_VISIBLE, 10, 20, 50, 40,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(top, nullptr);
        child = CreateWindowExW(0, u"GdiWindowDcTest", u"child", WS_CHILD | WS_VISIBLE, 5, 6, 10, 8,
                                top, nullptr, nullptr, nullptr);
        ASSERT_NE(child, nullptr);
        // Clears the updates left over from creation. Otherwise the paint test would find a larger
        // update area than the rectangle it asks for.
        ValidateRect(top, nullptr);
        ValidateRect(child, nullptr);
    }
    void TearDown() override {
        // Destroying the top window takes the child with it, so the child needs no call of its
        // own.
        DestroyWindow(top);
        UnregisterClassW(u"GdiWindowDcTest", nullptr);
        DeleteObject(background);
    }

    void fill_everything(HDC dc, COLORREF colour) {
        RECT all{-1000, -1000, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    // Opens its own DC for each read, so the clip of the DC under test does not affect what can be
    // seen. Points outside the surface give CLR_INVALID.
    COLORREF top_pixel(int x, int y) {
        HDC dc = GetDC(top);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(top, dc);
        return c;
    }
};

TEST_F(GdiWindowDc, AChildDrawsIntoItsTopLevelSurfaceAtItsOffsetAndNoFurther) {
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    fill_everything(dc, kRed);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The clip box is in the child's own coordinates, so it starts at 0 and not at the child's
    // offset 5.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(top_pixel(5, 6), kRed);
    // The child covers columns 5 to 14 and rows 6 to 13 of its parent. This is its last pixel, and
    // the checks below step just outside on three sides.
    EXPECT_EQ(top_pixel(14, 13), kRed);
    EXPECT_NE(top_pixel(4, 6), kRed);
    EXPECT_NE(top_pixel(15, 13), kRed);
    EXPECT_NE(top_pixel(5, 14), kRed);
}

TEST_F(GdiWindowDc, APaintDcIsLimitedToTheUpdateRectangle) {
    // Right and bottom are exclusive, so only columns 2 to 5 and rows 3 to 4 may be painted.
    RECT update{2, 3, 6, 5};
    InvalidateRect(top, &update, FALSE);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(top, &paint);
    ASSERT_NE(dc, nullptr);
    fill_everything(dc, kRed);
    EndPaint(top, &paint);
    EXPECT_EQ(top_pixel(2, 3), kRed);
    EXPECT_EQ(top_pixel(5, 4), kRed);
    EXPECT_NE(top_pixel(6, 4), kRed);
    EXPECT_NE(top_pixel(1, 3), kRed);
    EXPECT_NE(top_pixel(2, 5), kRed);
}

TEST_F(GdiWindowDc, EraseFillsWithTheClassBrush) {
    InvalidateRect(top, nullptr, TRUE);
    // Has the pending paint handled at once. DefWindowProcW begins and ends it, and beginning it
    // erases with the class brush.
    UpdateWindow(top);
    EXPECT_EQ(top_pixel(0, 0), kBlue);
    EXPECT_EQ(top_pixel(49, 39), kBlue);
    // Column 50 is one past the last column of a 50-pixel client area.
    EXPECT_EQ(top_pixel(50, 39), CLR_INVALID);
}

TEST_F(GdiWindowDc, AResizedWindowKeepsWhatItShowed) {
    HDC dc = GetDC(top);
    fill_everything(dc, kRed);
    ReleaseDC(top, dc);
    // Grows the width from 50 to 60 and cuts the height from 40 to 30. The overlap keeps its red,
    // the new columns start black, and row 30 no longer exists.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(top_pixel(49, 29), kRed);
    EXPECT_EQ(top_pixel(55, 10), RGB(0, 0, 0));
    EXPECT_EQ(top_pixel(10, 30), CLR_INVALID);
}

TEST_F(GdiWindowDc, AnEmptyClientAreaHasADcThatDrawsNothing) {
    ASSERT_TRUE(SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER));
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    fill_everything(dc, kRed);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    // The child's old place must be untouched, although the fill was sent to its DC.
    EXPECT_NE(top_pixel(5, 6), kRed);
    // A top-level window without a client area has no surface, and still a DC.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER));
    HDC empty = GetDC(top);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetClipBox(empty, &box), NULLREGION);
    fill_everything(empty, kRed);
    EXPECT_EQ(ReleaseDC(top, empty), 1);
}

TEST_F(GdiWindowDc, AGoneWindowHasNoDc) {
    HWND gone = child;
    // Only the child is destroyed, so TearDown still has a valid top window to remove.
    DestroyWindow(gone);
    EXPECT_EQ(GetDC(gone), nullptr);
}

} // namespace

// Drawing object handles, selection rules and deletion.
#include "gdi_fixture.h"

#include <cstdint>

namespace {

using gdi_test::MemoryCanvas;

// Checks how drawing handles behave when they are selected, replaced, deleted or released, using
// only the public calls and their return values. The fixture gives each of its tests a private
// device root, and the tests make their own DCs, brushes, pens and bitmaps. Closing order matters
// throughout: an object still selected into a DC refuses deletion, so a test first puts the old
// object back or deletes the DC. The stock object test at the end has no fixture and declares its
// root before the canvas, so that the canvas is destroyed first.
class GdiObjects : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(GdiObjects, HandlesStayBelowTwoToTheThirtyFirstAndGoStaleWhenDeleted) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(brush), std::uintptr_t(1) << 31);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(dc), std::uintptr_t(1) << 31);
    ASSERT_TRUE(DeleteObject(brush));
    // The slot is reused by the next object, under a new generation.
    HBRUSH next = CreateSolidBrush(RGB(4, 5, 6));
    // If the old value came back, the stale handle would reach the new brush, and the failures
    // expected below would turn into successes on the wrong object.
    EXPECT_NE(next, brush);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, brush), 0);
    EXPECT_TRUE(DeleteObject(next));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // A deleted DC answers like an unknown one, so it reports no current brush even though it held
    // a default one before.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), nullptr);
}

TEST_F(GdiObjects, ABitmapIsSelectedIntoOneDcAtATime) {
    HBITMAP bitmap = MemoryCanvas::dib(4, 4, 32);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    // SelectObject hands back the object it displaced. Here that is the stock bitmap, kept because
    // it is the only way to free the bitmap from this DC without deleting the DC.
    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Reselecting into the same DC is harmless.
    EXPECT_EQ(SelectObject(first, bitmap), bitmap);
    // The refused delete leaves the bitmap selected and usable, as the next selection shows by
    // returning it.
    EXPECT_FALSE(DeleteObject(bitmap));
    // The stock bitmap fresh DCs hold can be in many DCs at once.
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_EQ(GetCurrentObject(second, OBJ_BITMAP), stock);
    // The first DC holds the stock bitmap again, so the bitmap is free for the second one.
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // Deleting the DC lets go of its bitmap.
    EXPECT_TRUE(DeleteDC(second));
    // The bitmap was never deselected from the second DC. This delete can succeed only because
    // that DC is gone.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(first));
}

TEST_F(GdiObjects, BrushesAndPensCannotBeDeletedWhileSelected) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(9, 9, 9));
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(pen));
    // Getting the brush back as the displaced object shows that the refused delete above did not
    // disturb the selection.
    EXPECT_EQ(SelectObject(dc, old_brush), brush);
    EXPECT_EQ(SelectObject(dc, old_pen), pen);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
    // Stock objects survive a delete.
    EXPECT_TRUE(DeleteObject(old_brush));
    // Deleting a stock object reports success but has no effect, so the DC still holds the same
    // brush.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), old_brush);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiObjects, WindowAndScreenDcsTakeNoBitmapAndEndOnlyThroughRelease) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = MemoryCanvas::dib(2, 2, 32);
    EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    HDC memory = CreateCompatibleDC(nullptr);
    // The two kinds of DC end in opposite ways. The refused release must leave the memory DC
    // alive, which the successful DeleteDC below confirms.
    EXPECT_EQ(ReleaseDC(nullptr, memory), 0);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(GdiObjects, DcColoursAndModesReturnTheirPreviousValues) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A fresh DC starts with black text on an opaque white background, which is what the first
    // call of each setter returns.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // 7 is neither TRANSPARENT nor OPAQUE. The 0 means failure and cannot be mistaken for a
    // previous mode.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
}

TEST_F(GdiObjects, GetObjectDescribesBitmapsOnly) {
    void* pixels = nullptr;
    HBITMAP bitmap = MemoryCanvas::dib(3, 2, 24, &pixels);
    EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP info{};
    // A buffer one byte too small is refused instead of being filled in part.
    EXPECT_EQ(GetObjectW(bitmap, sizeof info - 1, &info), 0);
    ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(info.bmWidthBytes, 12); // 9 bytes padded to 4
    EXPECT_EQ(info.bmBitsPixel, 24);
    EXPECT_EQ(info.bmPlanes, 1);
    // The description points at the same pixel memory that creating the section handed out.
    EXPECT_EQ(info.bmBits, pixels);
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(GetObjectW(brush, sizeof info, &info), 0);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

TEST_F(GdiObjects, SystemCursorsLoadAndTheCurrentOneIsState) {
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32600)), nullptr);
    EXPECT_EQ(LoadCursorW(reinterpret_cast<HINSTANCE>(1), IDC_HAND), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, u"HAND"), nullptr);

    // The current cursor outlives a single call, so it is saved here and put back at the end of
    // the test.
    HCURSOR before = SetCursor(hand);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(SetCursor(nullptr), hand);
    EXPECT_EQ(GetCursor(), nullptr);
    // Something that is not a cursor leaves the state alone.
    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(12345)), nullptr);
    // The null returned above is also the previous cursor, so this check is what shows that the
    // bogus handle was not stored.
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(before);
}

} // namespace

namespace {

TEST(GdiStockObjects, StockBrushesPaintTheirColourAndOutliveDeletion) {
    test_support::TempDeviceRoot root;
    MemoryCanvas canvas(MemoryCanvas::dib(4, 1, 32));
    const struct {
        int index;
        COLORREF colour;
    } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                   {LTGRAY_BRUSH, RGB(192, 192, 192)},
                   {GRAY_BRUSH, RGB(128, 128, 128)},
                   {DKGRAY_BRUSH, RGB(64, 64, 64)},
                   {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (const auto& b : brushes) {
        HBRUSH brush = static_cast<HBRUSH>(GetStockObject(b.index));
        ASSERT_NE(brush, nullptr) << b.index;
        EXPECT_EQ(GetStockObject(b.index), brush) << "one shared object";
        EXPECT_TRUE(DeleteObject(brush));
        const RECT all{0, 0, 4, 1};
        ASSERT_TRUE(FillRect(canvas.dc(), &all, brush)) << "still usable after deletion";
        // Each pass paints over the colour of the one before, so a fill that did nothing would
        // leave the previous brush's colour here.
        EXPECT_EQ(GetPixel(canvas.dc(), 2, 0), b.colour) << b.index;
    }
    for (int pen : {WHITE_PEN, BLACK_PEN, NULL_PEN})
        EXPECT_NE(GetStockObject(pen), nullptr) << pen;
    EXPECT_EQ(GetStockObject(5), nullptr) << "no null brush";
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(116)), nullptr) << "no icon resources";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

} // namespace

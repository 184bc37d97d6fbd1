// Fills, lines, single pixels and the clip rectangle, at both screen depths.
#include "gdi_fixture.h"

namespace {

using gdi_test::MemoryCanvas;

// Both colours survive 16 bits exactly, so the expected pictures are the same at either depth.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
const std::vector<std::pair<char, COLORREF>> kLegend = {{'.', kBlack}, {'R', kRed}};

class GdiFill : public ::testing::TestWithParam<int> {
protected:
    // Declared before the canvas, so it is set up first and removed last.
    test_support::TempDeviceRoot root;
    MemoryCanvas canvas{MemoryCanvas::dib(6, 5, GetParam())};

    // Paints with its own brush and expects success in every case, so a rectangle that covers
    // nothing must still be answered with 1.
    void fill(int left, int top, int right, int bottom) {
        RECT r{left, top, right, bottom};
        HBRUSH brush = CreateSolidBrush(kRed);
        EXPECT_EQ(FillRect(canvas.dc(), &r, brush), 1);
        DeleteObject(brush);
    }
    std::vector<std::string> picture() const { return canvas.picture(kLegend); }
};

TEST_P(GdiFill, FillRectCoversLeftTopAndStopsBeforeRightBottom) {
    fill(1, 1, 4, 3);
    EXPECT_EQ(picture(),
              (std::vector<std::string>{"......", ".RRR..", ".RRR..", "......", "......"}));
}

// The far rectangle is 15 wide and so not empty by itself; only cutting it to the bitmap leaves
// nothing. All three calls must still report success.
TEST_P(GdiFill, EmptyAndInvertedRectanglesFillNothing) {
    fill(3, 1, 3, 4);
    fill(2, 2, 2, 2);
    // Out of the bitmap entirely, far enough to overflow a careless sum.
    fill(0x7FFFFFF0, 0, 0x7FFFFFFF, 5);
    EXPECT_EQ(picture(), std::vector<std::string>(5, "......"));
}

TEST_P(GdiFill, ClipRectanglesIntersectAndRegionsReplace) {
    // Columns 1 to 4 meet rows 1 and 2 in the next call, and what remains is the box checked
    // below: left and top inside, right and bottom outside.
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 1, 0, 5, 5), SIMPLEREGION);
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 0, 1, 6, 3), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 3);
    fill(0, 0, 6, 5);
    // A disjoint rectangle leaves nothing to paint.
    EXPECT_EQ(IntersectClipRect(canvas.dc(), 5, 4, 6, 5), NULLREGION);
    fill(0, 0, 6, 5);
    // A selected region replaces the clip; the DC keeps its own copy.
    HRGN region = CreateRectRgn(4, 4, 0, 3); // corners in any order
    EXPECT_EQ(SelectClipRgn(canvas.dc(), region), SIMPLEREGION);
    EXPECT_TRUE(DeleteObject(region));
    // The region's corners are sorted to (0, 3) and (4, 4), so this paints the first four pixels
    // of row 3. It works after the region was deleted because the DC holds a copy.
    fill(0, 0, 6, 5);
    // Selecting a region through SelectObject answers its type.
    HRGN empty = CreateRectRgn(2, 2, 2, 2);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(SelectObject(canvas.dc(), empty)), NULLREGION);
    DeleteObject(empty);
    // This pixel was painted red earlier, but under an empty clip even a pixel inside the bitmap
    // cannot be read.
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 2), CLR_INVALID);
    // No region: the whole bitmap.
    EXPECT_EQ(SelectClipRgn(canvas.dc(), nullptr), SIMPLEREGION);
    // One picture checks all the fills. The one made under the disjoint clip must have left no
    // trace.
    EXPECT_EQ(picture(),
              (std::vector<std::string>{"......", ".RRRR.", ".RRRR.", "RRRR..", "......"}));
}

TEST_P(GdiFill, LinesLeaveOutTheirEndPoint) {
    // A width of 0 means a line one pixel wide.
    HPEN pen = CreatePen(PS_SOLID, 0, kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), pen);
    POINT vertical[] = {{0, 0}, {0, 3}};
    ASSERT_TRUE(Polyline(canvas.dc(), vertical, 2));
    POINT previous{};
    ASSERT_TRUE(MoveToEx(canvas.dc(), 2, 0, &previous));
    // Paints (2, 0), (3, 1) and (4, 2). The end point (5, 3) is left for the next line, which
    // paints that one pixel.
    ASSERT_TRUE(LineTo(canvas.dc(), 5, 3));
    ASSERT_TRUE(LineTo(canvas.dc(), 5, 4)); // starts at the last end point
    EXPECT_EQ(picture(),
              (std::vector<std::string>{"R.R...", "R..R..", "R...R.", ".....R", "......"}));
    // The pen is taken out of the DC before it is deleted, as GDI requires.
    SelectObject(canvas.dc(), old);
    DeleteObject(pen);
}

TEST_P(GdiFill, WidePensCoverASquareAndNullPensNothing) {
    HPEN wide = CreatePen(PS_SOLID, 3, kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), wide);
    // The end point is left out, so the pen is put down only at (2, 2) and covers columns and rows
    // 1 to 3.
    POINT points[] = {{2, 2}, {3, 2}};
    ASSERT_TRUE(Polyline(canvas.dc(), points, 2));
    HPEN none = CreatePen(PS_NULL, 1, kRed);
    // The answer here would be the wide pen. The original one is already in old, and restoring
    // that frees both pens for deletion.
    SelectObject(canvas.dc(), none);
    POINT other[] = {{5, 0}, {5, 5}};
    ASSERT_TRUE(Polyline(canvas.dc(), other, 2));
    EXPECT_EQ(picture(),
              (std::vector<std::string>{"......", ".RRR..", ".RRR..", ".RRR..", "......"}));
    SelectObject(canvas.dc(), old);
    DeleteObject(wide);
    DeleteObject(none);
}

TEST_P(GdiFill, HugeLineCoordinatesAreRefusedNotWalked) {
    POINT far[] = {{0, 0}, {0x7FFFFFFF, 1}};
    // Following this line pixel by pixel would take about two billion steps, so the call has to
    // fail up front.
    EXPECT_FALSE(Polyline(canvas.dc(), far, 2));
    // A single point makes no line, so a count below two is refused as well.
    EXPECT_FALSE(Polyline(canvas.dc(), far, 1));
}

TEST_P(GdiFill, PixelsOutsideTheClipReadAndWriteAsInvalid) {
    // Leaves x and y from 0 to 1. (1, 1) is the last pixel inside, and (2, 1) is the first outside
    // although the bitmap contains it.
    IntersectClipRect(canvas.dc(), 0, 0, 2, 2);
    EXPECT_EQ(SetPixel(canvas.dc(), 1, 1, kRed), kRed);
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), kRed);
    EXPECT_EQ(SetPixel(canvas.dc(), 2, 1, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc(), 0x7FFFFFFF, 0x7FFFFFFF), CLR_INVALID);
}

INSTANTIATE_TEST_SUITE_P(Depths, GdiFill, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

} // namespace

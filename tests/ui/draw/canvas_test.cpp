// The canvas clip stack, solid fills and the bitmap selector.
#include "foundation/log.h"
#include "tests/support/fatal_report_log.h"
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/hdc_selector.h"

namespace {

using namespace paint_test;
using ui::Canvas;
using ui::Point;

// Exercises the canvas clip stack through its reported rectangle and through the pixels that solid
// fills leave in a small back buffer, then the selector that holds a bitmap in a DC. Rectangles go
// in as a position and a size but are compared as edges, so {1, 1} with {6, 4} becomes 1, 1, 7, 5.
// The clip tests run at two colour depths.
void expect_rect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

class CanvasClip : public ::testing::TestWithParam<int> {
protected:
    // Members are built in order, so the root with its depth exists before the buffer and outlives
    // it.
    DepthRoot root{GetParam()};
    BackBuffer buffer{8, 6};
};

TEST_P(CanvasClip, PushingIntersectsAndPoppingReturns) {
    Canvas canvas(buffer.dc(), {1, 1}, {6, 4});
    expect_rect(canvas.current_clip(), 1, 1, 7, 5);
    canvas.push_clip({0, 2}, {4, 10});
    expect_rect(canvas.current_clip(), 1, 2, 4, 5);
    // The same rectangle again changes nothing.
    canvas.push_clip({1, 2}, {3, 3});
    expect_rect(canvas.current_clip(), 1, 2, 4, 5);
    // The push that changed nothing still added an entry, so two pops are needed to get back to
    // the base.
    canvas.pop_clip();
    canvas.pop_clip();
    expect_rect(canvas.current_clip(), 1, 1, 7, 5);
    // More pops than pushes keep the base rectangle.
    canvas.pop_clip();
    EXPECT_EQ(canvas.clip_depth(), 1u);
    expect_rect(canvas.current_clip(), 1, 1, 7, 5);
}

// The pushed rectangle spans 20...23 and -10...-7. Intersecting gives left 20 and right 7, top 1
// and bottom -7; the far edges are then raised to the near ones, giving 20, 1, 20, 1.
TEST_P(CanvasClip, ARectangleOutsideGivesAnEmptyClipAtTheNearestCorner) {
    Canvas canvas(buffer.dc(), {1, 1}, {6, 4});
    canvas.push_clip({20, -10}, {3, 3});
    expect_rect(canvas.current_clip(), 20, 1, 20, 1);
    ui::fill_solid_rect(canvas, {0, 0}, {8, 6}, {255, 0, 0, 255});
    EXPECT_EQ(buffer.picture(), std::vector<std::string>(6, "........"));
    // A touching edge is kept as an empty but valid rectangle.
    canvas.pop_clip();
    canvas.push_clip({7, 1}, {2, 2});
    expect_rect(canvas.current_clip(), 7, 1, 7, 3);
}

TEST_P(CanvasClip, FillsLandInsideTheCurrentClipOnly) {
    Canvas canvas(buffer.dc(), {1, 1}, {6, 4});
    // This leaves columns 3 to 6 of row 1, the overlap of 3...13 by 0...2 with the base.
    canvas.push_clip({3, 0}, {10, 2});
    // Alpha has no effect on a solid fill.
    ui::fill_solid_rect(canvas, {0, 0}, {8, 6}, {255, 0, 0, 0});
    canvas.pop_clip();
    ui::fill_solid_rect(canvas, {0, 4}, {8, 6}, {0, 0, 255, 128});
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"........", "...RRRR.", "........",
                                                          "........", ".BBBBBB.", "........"}));
}

TEST_P(CanvasClip, ApplyingReplacesAClipTheDcWasGiven) {
    // The DC starts out limited to its top left pixel, so green at (7, 5) needs the canvas to
    // replace that region, not narrow it.
    IntersectClipRect(buffer.dc(), 0, 0, 1, 1);
    Canvas canvas(buffer.dc(), {0, 0}, {8, 6});
    ui::fill_solid_rect(canvas, {6, 4}, {2, 2}, {0, 255, 0, 255});
    EXPECT_EQ(buffer.at(7, 5), kGreen);
}

INSTANTIATE_TEST_SUITE_P(Depths, CanvasClip, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

class HdcSelectorTest : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(HdcSelectorTest, NoBitmapMeansNoDc) {
    HDC screen = GetDC(nullptr);
    {
        ui::HDCSelector none(screen, nullptr);
        EXPECT_EQ(none.dc(), nullptr);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(HdcSelectorTest, TheBitmapIsSelectedForTheSelectorsLifeOnly) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    {
        ui::HDCSelector selector(screen, bitmap);
        ASSERT_NE(selector.dc(), nullptr);
        EXPECT_EQ(GetCurrentObject(selector.dc(), OBJ_BITMAP), bitmap);
        EXPECT_FALSE(DeleteObject(bitmap)); // still selected
    }
    // Deleting works here because the selector has let go of the bitmap without destroying it; the
    // caller still owns it.
    EXPECT_TRUE(DeleteObject(bitmap));
    ReleaseDC(nullptr, screen);
}

TEST(HdcSelectorDeathTest, AFailedSelectionIsTheFatalReport) {
    test_support::TempDeviceRoot root;
    test_support::FatalReportLog log(root);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    ui::HDCSelector holder(screen, bitmap);
    // A bitmap is selected into one DC at a time.
    EXPECT_EXIT(ui::HDCSelector second(screen, bitmap), testing::ExitedWithCode(os::kGluckExitCode),
                "");
    // The failing constructor ends a child process, so its message is read back here through the
    // log.
    EXPECT_EQ(log.last_report(),
              "Gluck: Failed to select bitmap into context @ HDCSelector::HDCSelector");
}

} // namespace

// The framebuffer put together from what programs painted, without a device process.
#include "device/server/screen.h"

#include "platform/menubar.h"

#include <gtest/gtest.h>

namespace device {
namespace {

namespace ww = platform::window_wire;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { space_ = windows_.join(1, 100).space; }

    std::uint32_t window(std::uint32_t low, int left, int top, int right, int bottom,
                         bool visible = true) {
        const std::uint32_t hwnd = space_ << WindowRegistry::kSpaceShift | low;
        ww::WireInfo info;
        info.left = left;
        info.top = top;
        info.right = right;
        info.bottom = bottom;
        info.visible = visible;
        windows_.add(1, hwnd, info);
        return hwnd;
    }
    // Fills a window's whole client area with one colour.
    bool fill(std::uint32_t hwnd, int width, int height, std::uint32_t colour) {
        return screen_.paint(hwnd, width, height, 0, 0, width, height,
                             std::vector<std::uint32_t>(std::size_t(width) * height, colour));
    }
    std::uint32_t at(int x, int y) {
        return screen_.compose(windows_)[std::size_t(y) * screen_.width() + x];
    }

    WindowRegistry windows_;
    std::uint32_t space_ = 0;
    Screen screen_{40, 30};
};

TEST_F(ScreenTest, WindowsShowInZOrderAndUnpaintedPartsStayWhite) {
    std::uint32_t lower = window(1, 0, 0, 20, 20);
    std::uint32_t upper = window(2, 10, 10, 30, 30); // new windows go on top
    ASSERT_TRUE(fill(lower, 20, 20, 0x112233));
    ASSERT_TRUE(screen_.paint(upper, 20, 20, 0, 0, 2, 1, {0xAA0000, 0xBB0000}));
    EXPECT_EQ(at(5, 5), 0x112233u);
    EXPECT_EQ(at(10, 10), 0xAA0000u);
    EXPECT_EQ(at(11, 10), 0xBB0000u);
    EXPECT_EQ(at(15, 15), Screen::kUnpainted) << "the upper window covers, painted or not";
    EXPECT_EQ(at(35, 5), Screen::kDesktop);
    EXPECT_EQ(Screen::window_at(windows_, 15, 15), upper);
    EXPECT_EQ(Screen::window_at(windows_, 5, 5), lower);
    EXPECT_EQ(Screen::window_at(windows_, 35, 5), 0u);

    windows_.place(lower, 0);
    EXPECT_EQ(at(15, 15), 0x112233u) << "raised";
}

TEST_F(ScreenTest, HiddenOrMinimisedOrGoneWindowsAreNotShown) {
    std::uint32_t hidden = window(1, 0, 0, 10, 10, false);
    std::uint32_t minimised = window(2, 10, 0, 20, 10);
    ww::WireInfo info = windows_.find(minimised)->info;
    info.minimized = true;
    windows_.update(1, minimised, info);
    std::uint32_t gone = window(3, 20, 0, 30, 10);
    for (std::uint32_t w : {hidden, minimised, gone})
        ASSERT_TRUE(fill(w, 10, 10, 0xFF00FF));
    std::vector<Delivery> out;
    windows_.remove(1, gone, out);
    for (int x : {5, 15, 25})
        EXPECT_EQ(at(x, 5), Screen::kDesktop) << x;
    EXPECT_EQ(Screen::window_at(windows_, 5, 5), 0u);
}

TEST_F(ScreenTest, PaintOutsideTheClientAreaIsRefusedAndKeepsNothing) {
    std::uint32_t w = window(1, 0, 0, 10, 10);
    struct Case {
        int client_w, client_h, left, top, width, height;
        std::size_t count;
    };
    const Case refused[] = {
        {10, 10, 5, 0, 6, 1, 6},      {10, 10, 0, 9, 1, 2, 2}, {10, 10, -1, 0, 1, 1, 1},
        {10, 10, 0, 0, 2, 2, 3},      {0, 10, 0, 0, 1, 1, 1},  {10, 10, 0, 0, 0, 1, 0},
        {100000, 10, 0, 10, 1, 1, 1},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(screen_.paint(w, c.client_w, c.client_h, c.left, c.top, c.width, c.height,
                                   std::vector<std::uint32_t>(c.count, 0xFF0000)))
            << c.left << "," << c.top << " " << c.width << "x" << c.height;
    EXPECT_EQ(at(5, 5), Screen::kUnpainted);
}

TEST_F(ScreenTest, ResizedClientKeepsTheCommonPartAndRotationSwapsTheFrame) {
    std::uint32_t w = window(1, 0, 0, 20, 20);
    ASSERT_TRUE(fill(w, 10, 10, 0x00FF00));
    ASSERT_TRUE(screen_.paint(w, 20, 20, 15, 15, 1, 1, {0x0000FF}));
    EXPECT_EQ(at(5, 5), 0x00FF00u);
    EXPECT_EQ(at(12, 12), Screen::kUnpainted);
    EXPECT_EQ(at(15, 15), 0x0000FFu);

    screen_.set_size(30, 40);
    EXPECT_EQ(screen_.compose(windows_).size(), 30u * 40u);
    EXPECT_EQ(at(5, 5), 0x00FF00u);
}

TEST_F(ScreenTest, OnlyTheProgramInFrontShowsItsMenuBar) {
    // Program 1: a window and its menu bar along the bottom; program 2: a window over the top.
    const std::uint32_t page = window(1, 0, 0, 40, 20);
    ww::WireInfo bar_info;
    bar_info.class_name = MENUBAR_WINDOW_CLASS;
    bar_info.owner = page;
    bar_info.top = 20;
    bar_info.right = 40;
    bar_info.bottom = 30;
    bar_info.visible = true;
    const std::uint32_t bar = space_ << WindowRegistry::kSpaceShift | 2;
    ASSERT_TRUE(windows_.add(1, bar, bar_info));
    ASSERT_TRUE(fill(bar, 40, 10, 0x303030));
    const std::uint32_t other = windows_.join(2, 200).space << WindowRegistry::kSpaceShift | 1;
    ww::WireInfo info;
    info.right = 40;
    info.bottom = 20;
    info.visible = true;
    ASSERT_TRUE(windows_.add(2, other, info));

    std::vector<Delivery> out;
    ASSERT_TRUE(windows_.set_foreground(1, page, out));
    EXPECT_EQ(at(5, 25), 0x303030u);
    EXPECT_EQ(Screen::window_at(windows_, 5, 25), bar);
    ASSERT_TRUE(windows_.set_foreground(2, other, out));
    EXPECT_EQ(at(5, 25), Screen::kDesktop) << "the bar of the program behind is not drawn";
    EXPECT_EQ(Screen::window_at(windows_, 5, 25), 0u) << "nor does it take taps";
}

TEST_F(ScreenTest, AllWindowsTogetherKeepNoMoreThanTheDevicesBound) {
    // Each window a whole square as wide as the screen's longer side (40 x 40); one more than
    // the bound, from a second program, as one program keeps no more windows than the bound.
    std::vector<std::uint32_t> windows;
    for (std::uint32_t i = 1; i <= Screen::kMaxKeptSquares; ++i)
        windows.push_back(window(i, 0, 0, 40, 40));
    const std::uint32_t other = windows_.join(2, 200).space << WindowRegistry::kSpaceShift | 1;
    ww::WireInfo info;
    info.right = info.bottom = 40;
    ASSERT_TRUE(windows_.add(2, other, info));
    windows.push_back(other);
    for (std::size_t i = 0; i < Screen::kMaxKeptSquares; ++i)
        ASSERT_TRUE(fill(windows[i], 40, 40, 0x10)) << i;
    EXPECT_FALSE(screen_.room(windows.back(), 40, 40));
    EXPECT_FALSE(fill(windows.back(), 40, 40, 0x20));
    EXPECT_TRUE(screen_.room(windows.back(), 0, 0));
    EXPECT_EQ(screen_.pixels_kept(), Screen::kMaxKeptSquares * 40u * 40u);
    // A window already kept may paint again; one that goes makes room for another, whether its
    // pixels are forgotten at once or with every window that went.
    EXPECT_TRUE(fill(windows[0], 40, 40, 0x30));
    screen_.forget(windows[1]);
    EXPECT_TRUE(fill(windows.back(), 40, 40, 0x20));
    EXPECT_EQ(screen_.pixels_kept(), Screen::kMaxKeptSquares * 40u * 40u);
    std::vector<Delivery> out;
    windows_.remove(1, windows[2], out);
    windows_.remove(1, windows[3], out);
    screen_.drop_gone(windows_);
    EXPECT_EQ(screen_.pixels_kept(), (Screen::kMaxKeptSquares - 2) * 40u * 40u);
}

TEST_F(ScreenTest, HugeWindowsKeepOnlyWhatTheScreenCanShow) {
    std::uint32_t huge = window(1, 0, 0, 4096, 4096);
    std::uint32_t wide = window(2, 0, 20, 100000, 30);
    // One pixel of a 4096x4096 window, one far outside the screen, one of a very wide window.
    ASSERT_TRUE(screen_.paint(huge, 4096, 4096, 0, 0, 1, 1, {0x123456}));
    ASSERT_TRUE(screen_.paint(huge, 4096, 4096, 4000, 4000, 1, 1, {0x654321}));
    ASSERT_TRUE(screen_.paint(wide, 100000, 10, 0, 0, 2, 1, {0xABCDEF, 0xABCDEF}));
    // Each window keeps a square as wide as the screen's longer side (40 of 40x30) at most.
    EXPECT_LE(screen_.pixels_kept(), 2u * 40u * 40u);
    EXPECT_EQ(at(0, 0), 0x123456u);
    EXPECT_EQ(at(1, 20), 0xABCDEFu);
    // Turned, the screen still shows all it could before.
    screen_.set_size(30, 40);
    EXPECT_EQ(at(0, 0), 0x123456u);
}

} // namespace
} // namespace device

// Display information comes from the device's settings, read afresh on every call.
#include "gdi_fixture.h"

namespace {

using gdi_test::write_settings;

struct DisplayCase {
    const char* settings;
    int width, height, depth, dpi;
};

// The quotes keep the case with empty settings visible in the test output.
void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << '"' << c.settings << '"';
}

class GdiDisplay : public ::testing::TestWithParam<DisplayCase> {
protected:
    test_support::TempDeviceRoot root;
};

TEST_P(GdiDisplay, DeviceCapsAndMetricsFollowTheSettings) {
    const DisplayCase& c = GetParam();
    // Written before the DC is obtained, so the DC and the metrics both describe these settings.
    write_settings(root, c.settings);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), c.height);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.depth);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), c.dpi);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
    // The screen DC's own surface has the display's size.
    RECT box{};
    // Without a clip selected, the clip box is the whole surface, so its right and bottom edges
    // are the width and height.
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, c.width);
    EXPECT_EQ(box.bottom, c.height);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// A rotation of 90 or 270 swaps the sides, so 240x400 becomes 400 by 240, while 180 keeps them.
// With no dpi line, 480x640 gives 192 and the smaller screens 96; an explicit dpi=131 takes
// precedence.
INSTANTIATE_TEST_SUITE_P(
    Settings, GdiDisplay,
    ::testing::Values(
        DisplayCase{"", 240, 320, 32, 96}, DisplayCase{"screen=480x640\n", 480, 640, 32, 192},
        DisplayCase{"screen=480x640\ndpi=131\n", 480, 640, 32, 131},
        DisplayCase{"depth=16\n", 240, 320, 16, 96}, DisplayCase{"rotation=90\n", 320, 240, 32, 96},
        DisplayCase{"rotation=180\n", 240, 320, 32, 96},
        DisplayCase{"screen=240x400\nrotation=270\n", 400, 240, 32, 96},
        // Values out of range keep the defaults.
        DisplayCase{"screen=0x320\ndepth=24\ndpi=-5\nrotation=45\n", 240, 320, 32, 96},
        DisplayCase{"screen=99999x99999\ndepth=\n", 240, 320, 32, 96},
        DisplayCase{"screen=240x320x7\n", 240, 320, 32, 96}));

class GdiDisplayChange : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(GdiDisplayChange, AQueryAfterRotationSeesTheSwappedSize) {
    HDC before = GetDC(nullptr);
    // Read before the settings change, because the same query made later would be about the
    // rotated screen.
    int width = GetDeviceCaps(before, HORZRES);
    write_settings(root, "rotation=90\n");
    HDC after = GetDC(nullptr);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(GetDeviceCaps(after, HORZRES), 320);
    EXPECT_EQ(GetDeviceCaps(after, VERTRES), 240);
    ReleaseDC(nullptr, before);
    ReleaseDC(nullptr, after);
}

TEST_F(GdiDisplayChange, CompatibleBitmapsFollowTheScreenDepth) {
    for (int depth : {32, 16}) {
        // Each round replaces the settings before it takes a new screen DC, so the bitmap is made
        // for the depth of that round.
        write_settings(root, "depth=" + std::to_string(depth) + "\n");
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        // GetObjectW answers the number of bytes it filled in, so this also shows that the
        // structure is complete.
        ASSERT_EQ(GetObjectW(bitmap, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmBitsPixel, depth);
        EXPECT_EQ(info.bmWidth, 5);
        EXPECT_EQ(info.bmHeight, 3);
        // A compatible bitmap gives no direct access to its pixels, unlike a DIB section, so the
        // pointer is null.
        EXPECT_EQ(info.bmBits, nullptr);
        DeleteObject(bitmap);
        ReleaseDC(nullptr, screen);
    }
}

TEST_F(GdiDisplayChange, DeviceCapsOfAStaleDcFail) {
    HDC screen = GetDC(nullptr);
    ReleaseDC(nullptr, screen);
    // The handle value is kept after its release on purpose. A query on it answers 0, and a second
    // release reports failure instead of succeeding twice.
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
}

} // namespace

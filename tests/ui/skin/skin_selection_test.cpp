// Fitting a skin to the device: Devices texts and the choice of design resolution and scale.
#include "ui/skin/skin_selection.h"

#include <gtest/gtest.h>

namespace {

using ui::Point;
using ui::SkinHeader;

// The flag picks the letter: true looks for S, false for P. An empty text matches both.
TEST(SkinSelectionTest, DevicesTextLooksForCapitalLettersOfThePlatform) {
    EXPECT_TRUE(ui::devices_match(u"", false));
    EXPECT_TRUE(ui::devices_match(u"", true));
    EXPECT_TRUE(ui::devices_match(u"SP", false));
    EXPECT_TRUE(ui::devices_match(u"SP", true));
    EXPECT_TRUE(ui::devices_match(u"S", true));
    EXPECT_FALSE(ui::devices_match(u"S", false));
    EXPECT_FALSE(ui::devices_match(u"s", true));
    EXPECT_FALSE(ui::devices_match(u"p", false));
}

TEST(SkinSelectionTest, ResolutionChoiceTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> entries;
        Point screen;
        bool fits;
        int scale;
        Point resolution;
    };
    // In the landscape row, 320x240 doubled is 640x480, wider than the 480 of the screen, so only
    // scale 1 is left. Rows where nothing fits still expect scale 1 and resolution 0x0. In the tie
    // row, 100x150 doubled covers the same 200x300 as the first entry, and the first entry wins.
    const Case cases[] = {
        {"exact size at scale 1 first", {{240, 320}, {120, 160}}, {240, 320}, true, 1, {240, 320}},
        {"half size at scale 2", {{120, 160}}, {240, 320}, true, 2, {120, 160}},
        {"VGA screen doubles QVGA", {{240, 320}}, {480, 640}, true, 2, {240, 320}},
        {"landscape entry only fits at scale 1", {{320, 240}}, {480, 640}, true, 1, {320, 240}},
        {"zero screen", {}, {0, 0}, true, 1, {0, 0}},
        {"nothing fits", {{480, 640}}, {240, 320}, false, 1, {0, 0}},
        {"all-zero entries never win", {{0, 0}}, {240, 320}, false, 1, {0, 0}},
        {"negative entry skipped", {{-240, -320}, {240, 320}}, {240, 320}, true, 1, {240, 320}},
        {"zero-width entry skipped", {{0, 100}}, {240, 320}, false, 1, {0, 0}},
        // 2 x 0x40000000 wraps to 0 in 32 bits and would look like a perfect fit.
        {"huge entry does not wrap", {{0x40000000, 0x40000000}}, {240, 320}, false, 1, {0, 0}},
        {"tie goes to the earlier entry",
         {{200, 300}, {200, 300}, {100, 150}},
         {240, 320},
         true,
         1,
         {200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinHeader header;
        // Slots the row does not name keep the header's defaults. A row must not list more entries
        // than the header has slots.
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            header.resolutions[i] = {c.entries[i].first, c.entries[i].second};
        // Starting values that no row expects, so the checks below fail if choose_scale leaves an
        // output unwritten, even when it returns false.
        int scale = 0;
        Point resolution{-1, -1};
        EXPECT_EQ(ui::choose_scale(header, c.screen, scale, resolution), c.fits);
        EXPECT_EQ(scale, c.scale);
        EXPECT_EQ(resolution, c.resolution);
    }
}

TEST(SkinSelectionTest, SkinCheckNeedsHeaderNameAndDevices) {
    SkinHeader header;
    header.name = u"Talkmesh_1.0";
    header.devices = u"P";
    header.resolutions[0] = {240, 320};
    // Only the return value is checked in this test, so the outputs start without values.
    int scale;
    Point resolution;
    EXPECT_TRUE(
        ui::choose_resolution(&header, u"Talkmesh_1.0", {240, 320}, false, scale, resolution));
    // An empty wanted name accepts this skin whatever it is called, and the zero screen counts as
    // fitting.
    EXPECT_TRUE(ui::choose_resolution(&header, u"", {0, 0}, false, scale, resolution));
    // Names are compared with regard to case.
    EXPECT_FALSE(
        ui::choose_resolution(&header, u"talkmesh_1.0", {240, 320}, false, scale, resolution));
    // The header's devices text is P, while true asks for S.
    EXPECT_FALSE(
        ui::choose_resolution(&header, u"Talkmesh_1.0", {240, 320}, true, scale, resolution));
    // A null header is refused even when no particular name is wanted.
    EXPECT_FALSE(ui::choose_resolution(nullptr, u"", {240, 320}, false, scale, resolution));
}

} // namespace

// The points the touch driver is calibrated with, as TouchPanelSetCalibration gets them.
#include "recorder/calibration.h"

#include "platform/display_settings.h"

#include <gtest/gtest.h>

namespace {

using stepcaster::CalibrationPoints;

// Checks how five "x,y" pairs of raw touch readings are parsed and matched with the five screen
// points they belong to. The parser yields the raw points alone; calibration_for adds screen
// points that depend on the orientation, the turned screen size and an optional override text
// looked up by device name. Raw and screen points keep the same order, so index i means the same
// touch in both.
const std::u16string kData = u"3900,300 1200,1000 1200,2900 3700,2900 3700,1000";
// The x values come first, then the y values: the pair 3900,300 becomes x[0] = 3900 and y[0] =
// 300.
const CalibrationPoints kRaw{{3900, 1200, 1200, 3700, 3700}, {300, 1000, 2900, 2900, 1000}};

// Extra spaces, signs and text after the fifth pair are accepted. Fewer than five whole pairs, a
// missing comma, a letter in place of a number or a number too large for 32 bits make the whole
// text unreadable.
TEST(Calibration, ReadsExactlyFivePairs) {
    const struct {
        std::u16string text;
        bool read;
    } cases[] = {
        {kData, true},
        {u"  3900,300   1200,1000 1200,2900 3700,2900 3700,1000 trailing", true},
        {u"-1,+2 3,4 5,6 7,8 9,10", true},
        {u"3900,300 1200,1000 1200,2900 3700,2900", false},
        {u"3900,300 1200,1000 1200,2900 3700,2900 3700", false},
        {u"3900 300 1200 1000 1200 2900 3700 2900 3700 1000", false},
        {u"3900,300 1200,x 1200,2900 3700,2900 3700,1000", false},
        {u"99999999999,1 1,1 1,1 1,1 1,1", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepcaster::parse_calibration_data(c.text).has_value(), c.read)
            << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(stepcaster::parse_calibration_data(kData)->x, kRaw.x);
    EXPECT_EQ(stepcaster::parse_calibration_data(kData)->y, kRaw.y);
}

// Unturned, the points lie at the middle, at a tenth and nine tenths of the width and at a fifth
// and four fifths of the height: 24 and 216 of 240, 64 and 256 of 320. A turn maps each (x, y):
// DMDO_90 gives (320 - y, x), DMDO_180 gives (240 - x, 320 - y) and DMDO_270 gives (y, 240 - x),
// so (24, 64) becomes (256, 24) after a quarter turn.
TEST(Calibration, ScreenPointsFollowTheTurnAndTheDevicesOwnPoints) {
    // The line after a device's name holds five x values, then five y values, for the unturned
    // screen. The spaces after the name do not prevent a match, but the name must match whole:
    // "Acme" does not find "Acme Pocket".
    const std::string ini = "Other\n1 2 3 4 5 6 7 8 9 10\n"
                            "Acme Pocket  \n11 12 13 14 15 16 17 18 19 20\n";
    // Too few numbers for five points, so the computed points are used instead.
    const std::string short_ini = "Acme Pocket\n1 2 3\n";
    const struct {
        const char* what;
        unsigned orientation;
        int width, height; // the screen as turned
        std::string ini, oem;
        std::array<int, 5> x, y;
    } cases[] = {
        {"portrait", DMDO_0, 240, 320, "", "", {120, 24, 24, 216, 216}, {160, 64, 256, 256, 64}},
        {"quarter turn",
         DMDO_90,
         320,
         240,
         "",
         "",
         {160, 256, 64, 64, 256},
         {120, 24, 24, 216, 216}},
        {"half turn", DMDO_180, 240, 320, "", "", {120, 216, 216, 24, 24}, {160, 256, 64, 64, 256}},
        {"three quarters",
         DMDO_270,
         320,
         240,
         "",
         "",
         {160, 64, 256, 256, 64},
         {120, 216, 216, 24, 24}},
        {"a large screen",
         DMDO_0,
         480,
         640,
         "",
         "",
         {240, 48, 48, 432, 432},
         {320, 128, 512, 512, 128}},
        {"a large screen turned",
         DMDO_90,
         640,
         480,
         "",
         "",
         {320, 512, 128, 128, 512},
         {240, 48, 48, 432, 432}},
        {"a matching device",
         DMDO_0,
         240,
         320,
         ini,
         "Acme Pocket",
         {11, 12, 13, 14, 15},
         {16, 17, 18, 19, 20}},
        {"a matching device turned",
         DMDO_90,
         320,
         240,
         ini,
         "Acme Pocket",
         {320 - 16, 320 - 17, 320 - 18, 320 - 19, 320 - 20},
         {11, 12, 13, 14, 15}},
        {"no matching device",
         DMDO_0,
         240,
         320,
         ini,
         "Acme",
         {120, 24, 24, 216, 216},
         {160, 64, 256, 256, 64}},
        {"a short numbers line",
         DMDO_0,
         240,
         320,
         short_ini,
         "Acme Pocket",
         {120, 24, 24, 216, 216},
         {160, 64, 256, 256, 64}},
        {"a name line without numbers",
         DMDO_0,
         240,
         320,
         "Acme Pocket\n",
         "Acme Pocket",
         {120, 24, 24, 216, 216},
         {160, 64, 256, 256, 64}},
    };
    for (const auto& c : cases) {
        const auto calibration =
            stepcaster::calibration_for(kData, c.orientation, c.width, c.height, c.ini, c.oem);
        // Stops the test here on failure, since the lines below dereference the result.
        ASSERT_TRUE(calibration) << c.what;
        EXPECT_EQ(calibration->screen.x, c.x) << c.what;
        EXPECT_EQ(calibration->screen.y, c.y) << c.what;
        EXPECT_EQ(calibration->raw.x, kRaw.x) << c.what;
    }
    // Unreadable raw data gives no calibration at all, whereas an unusable override only falls
    // back to the computed points.
    EXPECT_FALSE(stepcaster::calibration_for(u"1,2 3,4 5,6 7,8", DMDO_0, 240, 320, "", ""));
    EXPECT_FALSE(stepcaster::calibration_for(u"garbage", DMDO_90, 320, 240, ini, "Other"));
}

} // namespace

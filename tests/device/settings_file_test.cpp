/*
 * Checks the device settings text in both directions, on strings alone. settings_text() merges a
 * Settings into existing text, and settings_from_text() parses text into a Settings while
 * collecting a problem for a value it does not accept.
 */
#include "device/server/settings_file.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(DeviceSettingsText, ValuesAreSetInPlaceAndOtherLinesKept) {
    struct Case {
        const char* what;
        const char* before;
        const char* after;
    };
    // Three fields are set here; the platform, telephony, rotation and oem values in the expected
    // texts are the defaults of Settings, so changing a default changes these rows.
    Settings s;
    s.screen_width = 480;
    s.screen_height = 640;
    s.depth = 16;
    // A key already present keeps its line, and missing ones follow in a fixed order. In the
    // second row the indented depth line becomes "depth=16" where it stood, ahead of the appended
    // screen. In the third the first depth takes the value and the later one goes.
    const Case cases[] = {
        {"new file", "",
         "# Talkmesh device settings: one key=value a line\n"
         "screen=480x640\ndepth=16\nplatform=PocketPC\ntelephony=on\nrotation=0\noem=Talkmesh "
         "Handheld\n"},
        {"keeps comments and other keys", "# c\nstorage_cards=A, B\n  depth = 32 \n",
         "# c\nstorage_cards=A, "
         "B\ndepth=16\nscreen=480x640\nplatform=PocketPC\ntelephony=on\nrotation=0\noem=Talkmesh "
         "Handheld\n"},
        {"drops repeats that would override", "depth=32\nx=1\ndepth=24\n",
         "depth=16\nx=1\nscreen=480x640\nplatform=PocketPC\ntelephony=on\nrotation=0\noem=Talkmesh "
         "Handheld\n"},
        {"commented values are not values", "#depth=8\n",
         "#depth=8\nscreen=480x640\ndepth=16\nplatform=PocketPC\ntelephony=on\nrotation=0\noem="
         "Talkmesh Handheld\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_text(c.before, s), c.after) << c.what;
}

TEST(DeviceSettingsText, UnderstoodValuesAreReadAndOthersReported) {
    std::vector<std::string> problems;
    // Covers the tolerant spellings: a capital X in the size, a platform in lower case, "no" for
    // off, and spaces around the oem value, of which only the inner ones survive.
    Settings s = settings_from_text("screen=320X240\ndepth=16\nplatform=smartphone\n"
                                    "telephony=no\nrotation=90\noem= Acme Pocket 7 \n",
                                    problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.screen_width, 320);
    EXPECT_EQ(s.screen_height, 240);
    EXPECT_EQ(s.depth, 16);
    EXPECT_EQ(s.platform, "Smartphone");
    EXPECT_FALSE(s.telephony);
    EXPECT_EQ(s.rotation, 90);
    EXPECT_EQ(s.oem, "Acme Pocket 7");
    EXPECT_EQ(settings_from_text("platform=pocketpc2003", problems).platform, "PocketPC2003");
    // screen_width and screen_height stay as written, 320 and 240; width() and height() swap them
    // for the rotation of 90.
    EXPECT_EQ(s.width(), 240);
    EXPECT_EQ(s.height(), 320);

    const std::string long_oem = "oem=" + std::string(128, 'x');
    for (const char* bad : {"screen=0x0", "screen=99999x1", "screen=240x", "depth=8",
                            "platform=Palm", "telephony=maybe", "screen=-240x320", "rotation=45",
                            "rotation=360", "oem=", "oem=tab\there", long_oem.c_str()}) {
        // Emptied for each case so that the count of one belongs to this line alone. A refused
        // value must also leave every field at its default.
        problems.clear();
        EXPECT_EQ(settings_from_text(bad, problems), Settings()) << bad;
        EXPECT_EQ(problems.size(), 1u) << bad;
    }
}

} // namespace
} // namespace device

// Skin font descriptions: parsing, the cache order and the platform height of a size.
#include "ui/draw/font_desc.h"

#include <gtest/gtest.h>

namespace {

using ui::FontDesc;

// Covers the text form of a font, the ordering used for cache keys and the conversion from points
// to pixels. Parsing fills a description field by field, so each row states the result and every
// field, including those a failed parse leaves behind.
struct ParseCase {
    std::u16string text;
    bool ok;
    int size;
    bool bold, italic, underline;
    std::u16string face;
};

TEST(FontDescParse, FieldsAreTakenUntilTheFirstFailure) {
    const ParseCase cases[] = {
        {u"12 0 0 0 Tahoma", true, 12, false, false, false, u"Tahoma"},
        {u"10 1 1 1 Courier New", true, 10, true, true, true, u"Courier New"},
        {u"12 1 0 0", true, 12, true, false, false, u""},
        {u"14", false, 14, false, false, false, u"Tahoma"},
        {u"12,1,0,0,Tahoma", false, 12, false, false, false, u"Tahoma"},
        {u"-12 0 0 0 Tahoma", true, -12, false, false, false, u"Tahoma"},
        {u" +9\t2 0 0  Two  Words ", true, 9, true, false, false, u"Two  Words "},
        {u"9 1 x 0 Face", false, 9, true, false, false, u"Tahoma"},
        {u"", false, 12, false, false, false, u"Tahoma"},
        {u"-", false, 12, false, false, false, u"Tahoma"},
        // Long digit strings neither overflow nor become a size.
        {u"99999999999999999999999 1 1 1 Big", false, 12, false, false, false, u"Tahoma"},
        {u"1001 0 0 0 Big", false, 12, false, false, false, u"Tahoma"},
        {u"1000 0 0 0 Big", true, 1000, false, false, false, u"Big"},
        {u"8 99999999999999999999999 00000000000000000000 1 F", true, 8, true, false, true, u"F"},
    };
    for (const ParseCase& c : cases) {
        // A fresh default for each row supplies what the parser did not reach. For "9 1 x 0 Face",
        // size 9 and bold are taken, italic fails, and the face stays Tahoma. A face may be
        // missing without failure and is then empty, while a missing flag fails.
        FontDesc desc = FontDesc::default_desc(1);
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(desc.parse(c.text), c.ok);
        EXPECT_EQ(desc.size, c.size);
        EXPECT_EQ(desc.bold, c.bold);
        EXPECT_EQ(desc.italic, c.italic);
        EXPECT_EQ(desc.underline, c.underline);
        EXPECT_EQ(desc.face, c.face);
        EXPECT_EQ(desc.scale, 1);
    }
}

TEST(FontDescOrder, ScaleSizeFlagsThenFaceWithLetterCase) {
    FontDesc parsed = FontDesc::default_desc(1);
    ASSERT_TRUE(parsed.parse(u"12 0 0 0 Tahoma"));
    EXPECT_EQ(parsed, FontDesc::default_desc(1));
    EXPECT_FALSE(FontDesc::default_desc(1) == FontDesc::default_desc(2));

    EXPECT_LT(FontDesc(u"Z", 20, 1), FontDesc(u"A", 8, 2));
    EXPECT_LT(FontDesc(u"Z", 8, 1), FontDesc(u"A", 9, 1));
    FontDesc bold(u"A", 8, 1);
    bold.bold = true;
    FontDesc italic(u"Z", 8, 1);
    italic.italic = true;
    // Bold is compared before italic and both before the face, so the italic font comes first in
    // spite of its later face name.
    EXPECT_LT(italic, bold);
    EXPECT_LT(FontDesc(u"Tah", 8, 1), FontDesc(u"Tahoma", 8, 1));
    EXPECT_FALSE(FontDesc(u"tahoma", 8, 1) == FontDesc(u"Tahoma", 8, 1));
}

// The height is size times scale times 96 / 72, negated: 11 points give 14.67, so -15. The
// negative sizes fit adding half the divisor and then cutting towards zero: for -12, (-1152 + 36)
// / 72 is -15.5, cut to -15, so the height is 15.
TEST(FontHeight, PointsBecomePixelsAtNinetySixDpiRounded) {
    struct Case {
        int size, scale, height;
    };
    for (Case c : {Case{12, 1, -16}, Case{12, 2, -32}, Case{10, 1, -13}, Case{0, 1, 0},
                   Case{-12, 1, 15}, Case{9, 1, -12}, Case{11, 1, -15}, Case{8, 2, -21},
                   Case{1000, 2, -2667}, Case{-1000, 2, 2666}})
        EXPECT_EQ(ui::font_height(c.size, c.scale), c.height) << c.size << " x" << c.scale;
}

} // namespace

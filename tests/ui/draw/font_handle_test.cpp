// Font handles: one platform font per description while referenced, measuring as drawn, and the
// ellipsis at the exact fit, with the built-in fixed test font.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/font_handle.h"
#include "ui/draw/font_rep.h"

namespace {

using namespace paint_test;
using ui::Canvas;
using ui::FontCache;
using ui::FontDesc;
using ui::FontHandle;
using ui::Point;

// Size 12 at scale 1 is 16 pixels: the test font then advances 8 and draws blocks 7 wide and 12
// high.
FontDesc test_font() {
    return FontDesc(u"TalkmeshTestFixed", 12, 1);
}

class FontHandleTest : public ::testing::Test {
protected:
    DepthRoot root{32};
};

TEST_F(FontHandleTest, SameDescriptionsShareOneFontUntilTheLastHandleGoes) {
    EXPECT_FALSE(FontCache::exists());
    {
        FontDesc parsed = FontDesc::default_desc(1);
        ASSERT_TRUE(parsed.parse(u"12 0 0 0 Tahoma"));
        FontHandle a(parsed);
        FontHandle b(FontDesc::default_desc(1));
        FontHandle other_case(FontDesc(u"tahoma", 12, 1));
        EXPECT_EQ(a.font(), b.font());
        EXPECT_NE(a.font(), other_case.font());
        ASSERT_NE(a.font(), nullptr);
        EXPECT_NE(a.font()->font(), nullptr);
        EXPECT_EQ(FontCache::size(), 2u);

        FontHandle copy(a);
        FontHandle assigned;
        assigned = other_case;
        assigned = copy;
        const FontHandle& same = assigned;
        assigned = same;
        EXPECT_EQ(assigned.font(), a.font());
        EXPECT_EQ(FontCache::size(), 1u + 1u);
        FontHandle empty;
        other_case = empty;
        EXPECT_EQ(FontCache::size(), 1u); // its last user left
    }
    EXPECT_FALSE(FontCache::exists());
}

TEST_F(FontHandleTest, MeasuresOneLineAsItIsDrawn) {
    FontHandle font(test_font());
    EXPECT_EQ(font.measure_text(u"abc"), (Point{24, 16}));
    EXPECT_EQ(font.measure_text(u"").x, 0);
    // A line feed starts no new line when drawn, so it starts none when measured.
    EXPECT_EQ(font.measure_text(u"ab\ncd"), (Point{32, 16}));
    EXPECT_EQ(FontHandle().measure_text(u"abc"), (Point{0, 0}));
}

class FontDrawing : public FontHandleTest {
protected:
    BackBuffer buffer{48, 16};

    // How many 8-pixel cells along the top row hold a block.
    int blocks() const {
        int n = 0;
        for (int x = 0; x < 48; x += 8)
            n += buffer.at(x, 0) == kRed && buffer.at(x + 6, 11) == kRed &&
                 buffer.at(x + 7, 0) != kRed;
        return n;
    }
    void draw(const FontHandle& font, const std::u16string& text, int width, bool ellipsis) {
        buffer.fill(kBlack);
        Canvas canvas(buffer.dc(), {0, 0}, {48, 16});
        if (ellipsis)
            font.draw_text_ellipsis(canvas, {255, 0, 0, 0}, text, {0, 0}, {width, 16}, 0, 0);
        else
            font.draw_text(canvas, {255, 0, 0, 0}, text, {0, 0}, {width, 16}, 0, 0);
    }
};

TEST_F(FontDrawing, EllipsisKeepsAnExactFitWholeAndShortensOnePixelLess) {
    FontHandle font(test_font());
    draw(font, u"abcde", 40, true);
    EXPECT_EQ(blocks(), 5);
    // 39 pixels: "abc" and the ellipsis are 32; "abcd" and the ellipsis would be exactly 40.
    draw(font, u"abcde", 39, true);
    EXPECT_EQ(blocks(), 4);
    EXPECT_EQ(buffer.at(32, 0), kBlack);
    // 32 pixels: "abc" plus the ellipsis fill it exactly, which counts as too wide.
    draw(font, u"abcde", 32, true);
    EXPECT_EQ(blocks(), 3);
    // Narrower than the ellipsis: the ellipsis alone, cut by the rectangle.
    draw(font, u"abcde", 5, true);
    EXPECT_EQ(buffer.at(0, 0), kRed);
    EXPECT_EQ(buffer.at(5, 0), kBlack);
}

TEST_F(FontDrawing, PlainTextIsClippedToItsRectangleAndEmptyHandlesDrawNothing) {
    FontHandle font(test_font());
    draw(font, u"abcde", 20, false);
    EXPECT_EQ(blocks(), 2);
    EXPECT_EQ(buffer.at(16, 0), kRed);
    EXPECT_EQ(buffer.at(20, 0), kBlack);
    draw(FontHandle(), u"abcde", 48, false);
    draw(FontHandle(), u"abcde", 48, true);
    EXPECT_EQ(blocks(), 0);
}

TEST_F(FontDrawing, AlignmentIndexesPlaceTheLine) {
    FontHandle font(test_font());
    buffer.fill(kBlack);
    {
        Canvas canvas(buffer.dc(), {0, 0}, {48, 16});
        font.draw_text(canvas, {255, 0, 0, 0}, u"a", {0, 0}, {48, 16}, 2, 0);
    }
    EXPECT_EQ(buffer.at(40, 0), kRed);
    EXPECT_EQ(buffer.at(39, 0), kBlack);
    buffer.fill(kBlack);
    {
        Canvas canvas(buffer.dc(), {0, 0}, {48, 16});
        font.draw_text(canvas, {255, 0, 0, 0}, u"a", {0, 0}, {48, 16}, 1, 0);
    }
    EXPECT_EQ(buffer.at(20, 0), kRed);
    EXPECT_EQ(buffer.at(19, 0), kBlack);
}

TEST_F(FontDrawing, AnInstalledFaceDrawsSomethingInsideItsRectangleOnly) {
    FontHandle font(FontDesc(u"Tahoma", 8, 1));
    buffer.fill(kBlack);
    {
        Canvas canvas(buffer.dc(), {0, 0}, {48, 16});
        font.draw_text(canvas, {255, 255, 255, 255}, u"Wide text here", {2, 2}, {30, 12}, 0, 1);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            (x >= 2 && x < 32 && y >= 2 && y < 14 ? inside : outside) += buffer.at(x, y) != kBlack;
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

} // namespace

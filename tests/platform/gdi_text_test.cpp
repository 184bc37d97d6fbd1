// Fonts and text: exact layout and pixels with the built-in test font, loose checks with an
// installed face, at both screen depths.
#include "gdi_fixture.h"

#include "platform/src/fonts/text_layout.h"

#include <cstring>

namespace {

using gdi_test::MemoryCanvas;
using platform::fonts::kBreakLongWords;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Each colour has channels that are either 0 or 255, so it can be matched exactly even after being
// stored as 5-6-5. Blended edge pixels match no entry and show as '?'.
const std::vector<std::pair<char, COLORREF>> kLegend = {{'.', kBlack}, {'R', kRed}, {'B', kBlue}};

// Returns a font that the caller owns; most callers pass it straight to a TextCanvas, which
// deletes it.
HFONT make_font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, bool italic = false,
                bool underline = false) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfUnderline = underline;
    font.lfCharSet = DEFAULT_CHARSET;
    std::u16string name(face);
    // The terminator is copied along with the name, so a face name may have at most 31 characters
    // to fit the 32 units of lfFaceName.
    std::memcpy(font.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    return CreateFontIndirectW(&font);
}

// A memory DC of the given depth with a font selected; the font goes with it.
class TextCanvas {
public:
    // Takes ownership of the font. The displaced font is remembered because the DC must let go of
    // this one before it can be deleted.
    TextCanvas(int width, int height, int bits, HFONT font)
        : canvas_(MemoryCanvas::dib(width, height, bits)), font_(font) {
        previous_ = SelectObject(canvas_.dc(), font_);
        SetTextColor(canvas_.dc(), kRed);
        SetBkMode(canvas_.dc(), TRANSPARENT);
    }
    // The font is deselected first, since DeleteObject refuses a selected font. The DC is still
    // alive here because canvas_ is destroyed only after this body has run.
    ~TextCanvas() {
        SelectObject(canvas_.dc(), previous_);
        DeleteObject(font_);
    }
    HDC dc() const { return canvas_.dc(); }
    // The rectangle is passed by value, so changes DrawTextW makes to it are lost to the caller.
    // Only the returned height comes back.
    int draw(const std::u16string& text, RECT rect, UINT format) {
        return DrawTextW(dc(), text.c_str(), int(text.size()), &rect, format);
    }
    std::vector<std::string> picture() const { return canvas_.picture(kLegend); }
    // Reads the whole bitmap again on each call, so the count reflects what has been drawn so far.
    int count(char letter) const {
        int n = 0;
        for (const std::string& row : picture())
            for (char c : row)
                n += c == letter;
        return n;
    }

private:
    MemoryCanvas canvas_;
    HFONT font_;
    HGDIOBJ previous_ = nullptr;
};

// The test parameter is the bit depth of the canvas. The same expected pictures must hold at each
// depth.
class GdiTextDepth : public ::testing::TestWithParam<int> {
protected:
    test_support::TempDeviceRoot root;
};

// Height -8: cell 8, ascent 6, descent 2, advance 4, blocks 3 wide from the cell top; the
// rectangle's right edge cuts the "b".
TEST_P(GdiTextDepth, TestFontDrawsExactBlocksClippedToTheRectangle) {
    TextCanvas canvas(12, 9, GetParam(), make_font(u"TalkmeshTestFixed", -8));
    // The "a" covers columns 1 to 3, the space advances from 5 to 9, and the "b" would cover 9 to
    // 11. Only column 9 lies left of the exclusive right edge at 10. The result is the line
    // height, not the bottom coordinate 9.
    EXPECT_EQ(canvas.draw(u"a b", {1, 1, 10, 9}, DT_LEFT | DT_TOP | DT_SINGLELINE), 8);
    EXPECT_EQ(canvas.picture(),
              (std::vector<std::string>{"............", ".RRR.....R..", ".RRR.....R..",
                                        ".RRR.....R..", ".RRR.....R..", ".RRR.....R..",
                                        ".RRR.....R..", "............", "............"}));
}

TEST_P(GdiTextDepth, OpaqueBackgroundFillsTheLineCellAndUnderlineSitsBelowTheBaseline) {
    TextCanvas canvas(6, 9, GetParam(),
                      make_font(u"TalkmeshTestFixed", -8, FW_NORMAL, false, true));
    SetBkMode(canvas.dc(), OPAQUE);
    SetBkColor(canvas.dc(), kBlue);
    // The cell is columns 1 to 4 and rows 0 to 7. The block takes columns 1 to 3 of the six ascent
    // rows, and the background shows in the rest. The underline in row 7 spans the full 4-pixel
    // advance, including the gap after the block.
    canvas.draw(u"x", {1, 0, 6, 9}, DT_SINGLELINE);
    EXPECT_EQ(canvas.picture(),
              (std::vector<std::string>{".RRRB.", ".RRRB.", ".RRRB.", ".RRRB.", ".RRRB.", ".RRRB.",
                                        ".BBBB.", ".RRRR.", "......"}));
}

TEST_P(GdiTextDepth, AlignmentsPlaceASingleLineInsideTheRectangle) {
    // The positions follow from the free space: centred is (20 - 4) / 2 = 8, right is 20 - 4 = 16,
    // vertically centred is (16 - 8) / 2 = 4 and bottom is 16 - 8 = 8.
    struct Case {
        UINT format;
        int x, y; // expected top-left of the one block
    };
    // Rectangle (0,0)-(20,16); "m" is 3x6 in an 8-pixel cell, 4 pixels advance.
    for (Case c : {Case{DT_LEFT | DT_TOP, 0, 0}, Case{DT_CENTER | DT_TOP, 8, 0},
                   Case{DT_RIGHT | DT_TOP, 16, 0}, Case{DT_LEFT | DT_VCENTER, 0, 4},
                   Case{DT_RIGHT | DT_BOTTOM, 16, 8}}) {
        TextCanvas canvas(20, 16, GetParam(), make_font(u"TalkmeshTestFixed", -8));
        canvas.draw(u"m", {0, 0, 20, 16}, c.format | DT_SINGLELINE);
        auto rows = canvas.picture();
        // The fourth pixel is the empty last column of the advance. For right alignment it is
        // column 19, so the ink itself ends one pixel before the rectangle does.
        EXPECT_EQ(rows[std::size_t(c.y)].substr(std::size_t(c.x), 4), "RRR.") << c.format;
        // One block is 3 x 6 = 18 pixels, so an exact count rules out ink elsewhere on the canvas.
        EXPECT_EQ(canvas.count('R'), 18) << c.format;
    }
}

TEST_P(GdiTextDepth, InstalledFaceDrawsInsideItsRectangleAndNothingOutsideTheClip) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
        TextCanvas canvas(80, 30, GetParam(), make_font(u"Tahoma", -16, weight));
        // The canvas extends beyond this rectangle on all four sides, so text that escaped the
        // clip would have somewhere to show.
        RECT rect{5, 5, 60, 25};
        canvas.draw(u"Hello world", rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        auto rows = canvas.picture();
        int inside = 0, outside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x) {
                // Anything but black counts as ink, including the '?' of smoothed edges.
                bool ink = rows[std::size_t(y)][std::size_t(x)] != '.';
                bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                (in ? inside : outside) += ink;
            }
        // The exact shapes depend on the installed face, so only a modest minimum of ink is asked
        // for.
        EXPECT_GT(inside, 40) << weight;
        EXPECT_EQ(outside, 0) << weight;
    }
}

// Runs every GdiTextDepth test once at 32 bits and once at 16.
INSTANTIATE_TEST_SUITE_P(Depths, GdiTextDepth, ::testing::Values(32, 16));

// Members are built in order and destroyed in reverse, so root must stay ahead of canvas: the font
// and bitmap are created after the device root exists and are gone before it is removed.
class GdiText : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
    TextCanvas canvas{40, 40, 32, make_font(u"TalkmeshTestFixed", -8)};

    // Measures twice. The first pass goes through draw for the returned height, but draw works on
    // a copy of the rectangle, so a second direct call is needed to get the rectangle back. The
    // starting bottom of 1 lies below any expected result, so an untouched rectangle would be
    // noticed.
    RECT calc(const std::u16string& text, int width, UINT format, int* height = nullptr) {
        RECT r{0, 0, width, 1};
        int h = canvas.draw(text, r, format | DT_CALCRECT);
        r = {0, 0, width, 1};
        DrawTextW(canvas.dc(), text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
        if (height)
            *height = h;
        return r;
    }
};

TEST_F(GdiText, TestFontMetricsAndExtentsAreExact) {
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 8);
    EXPECT_EQ(tm.tmAscent, 6);
    EXPECT_EQ(tm.tmDescent, 2);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    SIZE size{};
    // A length of -1 measures up to the terminator, giving 5 x 4 = 20. The explicit 2 below
    // measures only the prefix "ab", giving 8.
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abcde", -1, &size));
    EXPECT_EQ(size.cx, 20);
    EXPECT_EQ(size.cy, 8);
    ASSERT_TRUE(GetTextExtentPoint32W(canvas.dc(), u"abcde", 2, &size));
    EXPECT_EQ(size.cx, 8);
}

TEST_F(GdiText, CalcRectMeasuresLinesAsTheyAreDrawn) {
    struct Case {
        std::u16string text;
        int width; // rectangle width
        UINT format;
        LONG right, bottom;
    };
    // Expected values are characters x 4 across and lines x 8 down. With 19 pixels "aa bb" needs
    // 20 and no longer fits, so three lines of 8 result. Without kBreakLongWords an overlong word
    // widens the rectangle: 8 letters give 32 although 12 were offered. With it, "ab\cdefg" at 16
    // becomes "ab\", "cdef" and "g", three lines. At width 1 each line still takes one character,
    // so the loop of breaking always moves on. Empty text still counts as one line.
    const Case cases[] = {
        {u"abc", 100, DT_SINGLELINE, 12, 8},
        {u"ab\ncdef", 100, 0, 16, 16},            // widest line, two lines
        {u"ab\r\ncd\rx", 100, 0, 8, 24},          // CR LF and CR end lines too
        {u"ab\ncdef", 100, DT_SINGLELINE, 24, 8}, // line feeds neither break nor advance
        {u"aa bb cc", 20, DT_WORDBREAK, 20, 16},  // "aa bb" fits exactly
        {u"aa bb cc", 19, DT_WORDBREAK, 8, 24},
        {u"abcdefgh ij", 12, DT_WORDBREAK, 32, 16}, // a long word stands alone
        {u"aa   bb", 8, DT_WORDBREAK, 8, 16},       // spaces at a break vanish
        // As an edit control shows it, a long word is broken so that all of it shows: after
        // its last separator that fits, else after its last character that fits.
        {u"abcdefgh ij", 12, DT_WORDBREAK | kBreakLongWords, 12, 32},
        {u"ab\\cdefg", 16, DT_WORDBREAK | kBreakLongWords, 16, 24},
        {u"x ab/cdef", 16, DT_WORDBREAK | kBreakLongWords, 16, 24},
        {u"abc", 1, DT_WORDBREAK | kBreakLongWords, 4, 24},
        {u"", 100, DT_SINGLELINE, 0, 8},
    };
    for (const Case& c : cases) {
        int height = 0;
        RECT r = calc(c.text, c.width, c.format, &height);
        // The texts are plain ASCII, so narrowing them unit by unit gives a readable failure
        // message.
        EXPECT_EQ(r.right, c.right) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(r.bottom, c.bottom) << std::string(c.text.begin(), c.text.end());
        // The rectangle starts at 0, so the returned height and the calculated bottom must agree.
        EXPECT_EQ(height, c.bottom);
    }
}

TEST_F(GdiText, EndEllipsisKeepsTheLongestPrefixThatFits) {
    // Each character 4 pixels, the ellipsis too: 5 characters are 20 pixels.
    EXPECT_EQ(calc(u"abcde", 20, DT_SINGLELINE | DT_END_ELLIPSIS).right, 20);
    // 19 pixels hold four whole cells, three letters and the ellipsis, which gives 16.
    EXPECT_EQ(calc(u"abcde", 19, DT_SINGLELINE | DT_END_ELLIPSIS).right, 16); // "abc…"
    // The ellipsis is never dropped, even where it is wider than the rectangle: 4 pixels against
    // 3.
    EXPECT_EQ(calc(u"abcde", 3, DT_SINGLELINE | DT_END_ELLIPSIS).right, 4);   // "…" alone
}

TEST_F(GdiText, WordBreakDrawsEachLineBelowThePrevious) {
    // A width of 4 holds one character, so the text breaks at the space, and the space takes no
    // room on the second line.
    canvas.draw(u"a b", {0, 0, 4, 40}, DT_WORDBREAK);
    auto rows = canvas.picture();
    EXPECT_EQ(rows[0].substr(0, 5), "RRR..");
    // Row 7 belongs to the descent of the first line and row 8 starts the second. Row 16 would
    // start a third line and must be empty.
    EXPECT_EQ(rows[7].substr(0, 5), ".....");
    EXPECT_EQ(rows[8].substr(0, 5), "RRR..");
    EXPECT_EQ(rows[16].substr(0, 5), ".....");
}

TEST_F(GdiText, BadArgumentsFailWithoutDrawing) {
    RECT r{0, 0, 10, 10};
    // Only -1 stands for terminated text; other negative lengths are refused.
    EXPECT_EQ(DrawTextW(canvas.dc(), u"a", -2, &r, 0), 0);
    EXPECT_EQ(DrawTextW(canvas.dc(), nullptr, 3, &r, 0), 0);
    EXPECT_EQ(DrawTextW(canvas.dc(), u"a", 1, nullptr, 0), 0);
    // The value lies in the range real handles use but names no DC.
    EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(0x40000123), u"a", 1, &r, 0), 0);
    EXPECT_EQ(canvas.count('R'), 0);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"a", 1, nullptr));
    EXPECT_FALSE(GetTextMetricsW(canvas.dc(), nullptr));
    (void)size;
}

TEST_F(GdiText, FontDescriptionsAreCheckedAndSelectedFontsStayAlive) {
    LOGFONTW font{};
    // Fills all 32 units, leaving no room for the terminator.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'A');
    EXPECT_EQ(CreateFontIndirectW(&font), nullptr); // no terminator
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    // Starts again from a clean description, so that the height is the only reason left for the
    // next refusal.
    font = LOGFONTW{};
    font.lfHeight = -100000;
    EXPECT_EQ(CreateFontIndirectW(&font), nullptr);

    HFONT other = make_font(u"TalkmeshTestFixed", -16);
    ASSERT_NE(other, nullptr);
    HGDIOBJ previous = SelectObject(canvas.dc(), other);
    EXPECT_FALSE(DeleteObject(other)); // selected
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), other);
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc(), u"ab", 2, &size);
    // At height -16 the advance doubles to 8, so two characters give 16. This shows that measuring
    // uses the newly selected font.
    EXPECT_EQ(size.cx, 16);
    // Putting the earlier font back frees this one for deletion and also lets the canvas clean up
    // its own font later.
    SelectObject(canvas.dc(), previous);
    EXPECT_TRUE(DeleteObject(other));
    EXPECT_EQ(SelectObject(canvas.dc(), other), nullptr); // stale handle
}

TEST_F(GdiText, GetObjectReportsTheDescriptionAFontWasMadeFrom) {
    HFONT font = make_font(u"Tahoma", -13, FW_BOLD, true);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectW(font, 0, nullptr), int(sizeof(LOGFONTW)));
    LOGFONTW read{};
    // As with bitmaps, a buffer one byte short gets nothing.
    EXPECT_EQ(GetObjectW(font, sizeof read - 1, &read), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(GetObjectW(font, sizeof read, &read), int(sizeof read));
    EXPECT_EQ(read.lfHeight, -13);
    EXPECT_EQ(read.lfWeight, FW_BOLD);
    EXPECT_EQ(read.lfItalic, 1);
    // Building the string from the array stops at the terminator, so this also checks that the
    // name comes back terminated.
    EXPECT_EQ(std::u16string(read.lfFaceName), u"Tahoma");
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(GetObjectW(font, sizeof read, &read), 0);
}

TEST(GdiTextInstalled, HeightSignsMeanCharacterOrCellHeight) {
    test_support::TempDeviceRoot root;
    for (LONG height : {20, -20}) {
        TextCanvas canvas(4, 4, 32, make_font(u"Tahoma", height));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
        // A positive height is the whole cell, internal leading included. A negative one is the
        // character height alone, so the cell is 20 plus the leading and must come out larger.
        if (height > 0) {
            EXPECT_EQ(tm.tmHeight, 20);
        } else {
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
            EXPECT_GT(tm.tmHeight, 20);
        }
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    }
}

TEST(GdiTextInstalled, BoldItalicAndUnknownFacesAllDrawAndBoldIsWider) {
    test_support::TempDeviceRoot root;
    // The canvas takes over the font and deletes it on return, so each call needs a freshly made
    // one.
    auto width = [](HFONT font) {
        TextCanvas canvas(4, 4, 32, font);
        SIZE size{};
        GetTextExtentPoint32W(canvas.dc(), u"Talkmesh", -1, &size);
        return size.cx;
    };
    LONG regular = width(make_font(u"Tahoma", -16));
    EXPECT_GT(regular, 20);
    EXPECT_GT(width(make_font(u"Tahoma", -16, FW_BOLD)), regular);
    EXPECT_GT(width(make_font(u"Tahoma", -16, FW_NORMAL, true)), 20);
    // A face that is not installed is replaced by another instead of failing, so the text still
    // has a width.
    EXPECT_GT(width(make_font(u"No Such Face At All", -16)), 20);
    EXPECT_GT(width(make_font(u"", 0)), 10);
}

} // namespace

// BitBlt and StretchBlt: raster operations, the masked two-step, nearest-neighbour mapping and
// clipping, at both screen depths.
#include "gdi_fixture.h"

namespace {

using gdi_test::MemoryCanvas;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Letters that picture() uses for pixels, so a whole bitmap can be compared as rows of text. Tests
// that use it should draw in these colours only.
const std::vector<std::pair<char, COLORREF>> kLegend = {
    {'.', kBlack}, {'W', kWhite}, {'R', kRed}, {'B', kBlue}, {'G', kGreen}};

// The parameter is the bit depth of the bitmaps made by dib(), so each TEST_P body runs once per
// depth listed at the end.
class GdiBlit : public ::testing::TestWithParam<int> {
protected:
    test_support::TempDeviceRoot root;
    int depth() const { return GetParam(); }
    HBITMAP dib(int width, int height) { return MemoryCanvas::dib(width, height, depth()); }
};

TEST_P(GdiBlit, MaskedTwoStepKeepsTheBackgroundWhereTheMaskIsBlack) {
    // Picture: red where opaque, white where transparent; mask white where opaque.
    MemoryCanvas image(dib(3, 1)), mask(dib(3, 1)), dest(dib(3, 1));
    SetPixel(image.dc(), 0, 0, kRed);
    SetPixel(image.dc(), 1, 0, kWhite);
    SetPixel(image.dc(), 2, 0, kRed);
    SetPixel(mask.dc(), 0, 0, kWhite);
    SetPixel(mask.dc(), 1, 0, kBlack);
    SetPixel(mask.dc(), 2, 0, kWhite);
    dest.fill(kBlue);
    // The order matters. OR with the mask turns the opaque pixels white and leaves blue under
    // black; AND with the picture then gives white & red = red and blue & white = blue. With AND
    // first, the opaque pixels would end up white: WBW.
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 1, mask.dc(), 0, 0, SRCPAINT));
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 3, 1, image.dc(), 0, 0, SRCAND));
    EXPECT_EQ(dest.picture(kLegend), std::vector<std::string>{"RBR"});
}

// Not parameterised, because the expected values hold only at 32 bits.
class GdiRasterOps : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(GdiRasterOps, CombinePixelsBitwise) {
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // Source 0x00F0F0 over destination 0xCC00CC (as COLORREF 0x00BBGGRR values) with a brush of
    // 0x0F0F0F; every operand holds exactly at 32 bits.
    const COLORREF source = RGB(0xF0, 0xF0, 0x00), background = RGB(0xCC, 0x00, 0xCC);
    // Worked per channel, for red, green and blue in turn. SRCERASE is source AND NOT destination:
    // F0 & 33 = 30, F0 & FF = F0, 00 & 33 = 00. MERGEPAINT is NOT source OR destination: 0F | CC =
    // CF, 0F | 00 = 0F, FF | CC = FF. PATINVERT is brush XOR destination: 0F ^ CC = C3.
    const Case cases[] = {
        {SRCCOPY, source},
        {SRCPAINT, RGB(0xFC, 0xF0, 0xCC)},
        {SRCAND, RGB(0xC0, 0x00, 0x00)},
        {SRCINVERT, RGB(0x3C, 0xF0, 0xCC)},
        {NOTSRCCOPY, RGB(0x0F, 0x0F, 0xFF)},
        {SRCERASE, RGB(0x30, 0xF0, 0x00)},
        {MERGEPAINT, RGB(0xCF, 0x0F, 0xFF)},
        {PATCOPY, RGB(0x0F, 0x0F, 0x0F)},
        {PATINVERT, RGB(0xC3, 0x0F, 0xC3)},
        {DSTINVERT, RGB(0x33, 0xFF, 0x33)},
        {BLACKNESS, kBlack},
        {WHITENESS, kWhite},
    };
    // Exact bit patterns need 8 bits per channel.
    MemoryCanvas src(MemoryCanvas::dib(1, 1, 32)), dest(MemoryCanvas::dib(1, 1, 32));
    SetPixel(src.dc(), 0, 0, source);
    HBRUSH brush = CreateSolidBrush(RGB(0x0F, 0x0F, 0x0F));
    // Pattern operations take the brush selected into the destination. The old one is kept so that
    // it can be put back before the new brush is deleted.
    HGDIOBJ old = SelectObject(dest.dc(), brush);
    for (const Case& c : cases) {
        // Each operation overwrites the pixel, so the background is set again before the next
        // case.
        SetPixel(dest.dc(), 0, 0, background);
        ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(GetPixel(dest.dc(), 0, 0), c.expected) << std::hex << c.rop;
    }
    SelectObject(dest.dc(), old);
    DeleteObject(brush);
}

// The refused SRCCOPY aims at the second pixel, which must stay red; only the first turns white.
TEST_P(GdiBlit, OperationsWithoutSourceNeedNoSourceDc) {
    MemoryCanvas dest(dib(2, 1));
    dest.fill(kRed);
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_FALSE(BitBlt(dest.dc(), 1, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(dest.picture(kLegend), std::vector<std::string>{"WR"});
}

// Pins the rounding: sampling at pixel centres instead would give RRGGGBB for the same stretch.
TEST_P(GdiBlit, StretchTakesSourceColumnITimesSourceWidthOverWidth) {
    MemoryCanvas src(dib(3, 1)), dest(dib(7, 2));
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kGreen);
    SetPixel(src.dc(), 2, 0, kBlue);
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 7, 2, src.dc(), 0, 0, 3, 1, SRCCOPY));
    // Column i takes source i * 3 / 7: 0 0 0 1 1 2 2.
    EXPECT_EQ(dest.picture(kLegend), (std::vector<std::string>{"RRRGGBB", "RRRGGBB"}));

    MemoryCanvas wide(dib(7, 1)), narrow(dib(3, 1));
    // The three wanted colours stand at columns 0, 2 and 4. The others are white or black, so
    // picking a wrong column shows up as W or a dot.
    const COLORREF row[7] = {kRed, kWhite, kGreen, kWhite, kBlue, kWhite, kBlack};
    for (int x = 0; x < 7; ++x)
        SetPixel(wide.dc(), x, 0, row[x]);
    ASSERT_TRUE(StretchBlt(narrow.dc(), 0, 0, 3, 1, wide.dc(), 0, 0, 7, 1, SRCCOPY));
    // Shrinking: 0 * 7 / 3 = 0, 7 / 3 = 2, 14 / 3 = 4.
    EXPECT_EQ(narrow.picture(kLegend), std::vector<std::string>{"RGB"});
}

TEST_P(GdiBlit, StretchDoublesArtExactly) {
    MemoryCanvas src(dib(2, 2)), dest(dib(4, 4));
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kGreen);
    SetPixel(src.dc(), 0, 1, kBlue);
    SetPixel(src.dc(), 1, 1, kWhite);
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dest.picture(kLegend), (std::vector<std::string>{"RRGG", "RRGG", "BBWW", "BBWW"}));
}

// Desktop GDI mirrors the image when the signs of the sizes differ; here a negative width fails
// with an error code.
TEST_P(GdiBlit, MirroringSizesAreRefused) {
    MemoryCanvas src(dib(2, 2)), dest(dib(2, 2));
    EXPECT_FALSE(StretchBlt(dest.dc(), 1, 0, -2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_P(GdiBlit, PixelsWhoseSourceIsOutsideTheBitmapStayAlone) {
    MemoryCanvas src(dib(2, 1)), dest(dib(4, 1));
    src.fill(kRed);
    dest.fill(kBlue);
    // Destination column x reads source x - 1, that is -1, 0, 1, 2. Only 0 and 1 exist, so the
    // outer two pixels keep their blue and the call still succeeds.
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 1, src.dc(), -1, 0, SRCCOPY));
    EXPECT_EQ(dest.picture(kLegend), std::vector<std::string>{"BRRB"});
}

TEST_P(GdiBlit, TheDestinationClipLimitsEveryBlit) {
    MemoryCanvas src(dib(4, 4)), dest(dib(4, 4));
    src.fill(kRed);
    dest.fill(kBlack);
    // Right and bottom are exclusive, so columns and rows 1 and 2 remain open.
    IntersectClipRect(dest.dc(), 1, 1, 3, 3);
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, SRCCOPY));
    // The clip must hold for stretching too: a single red pixel is spread over the whole bitmap
    // here.
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 1, 1, SRCCOPY));
    // Removing the region opens the whole bitmap again.
    EXPECT_EQ(SelectClipRgn(dest.dc(), nullptr), SIMPLEREGION);
    EXPECT_EQ(dest.picture(kLegend), (std::vector<std::string>{"....", ".RR.", ".RR.", "...."}));
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dest.picture(kLegend), (std::vector<std::string>{"RRRR", "RRRR", "RRRR", "RRRR"}));
}

// Source and destination overlap, shifted by one. Copying in place from left to right would read
// pixels already overwritten and smear red across the row: RRRR.
TEST_P(GdiBlit, ABlitWithinOneBitmapReadsThePixelsAsTheyWere) {
    MemoryCanvas canvas(dib(4, 1));
    SetPixel(canvas.dc(), 0, 0, kRed);
    SetPixel(canvas.dc(), 1, 0, kGreen);
    SetPixel(canvas.dc(), 2, 0, kBlue);
    SetPixel(canvas.dc(), 3, 0, kWhite);
    ASSERT_TRUE(BitBlt(canvas.dc(), 1, 0, 3, 1, canvas.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.picture(kLegend), std::vector<std::string>{"RRGB"});
}

TEST_P(GdiBlit, FarAwayCoordinatesDrawNothingAndDoNotOverflow) {
    MemoryCanvas src(dib(2, 2)), dest(dib(2, 2));
    src.fill(kRed);
    dest.fill(kBlue);
    // Left edge plus width exceeds a signed 32-bit int, so the right edge can't be computed in
    // that type.
    EXPECT_TRUE(BitBlt(dest.dc(), 0x7FFFFFF0, 0, 0x7FFFFFFF, 2, src.dc(), 0, 0, SRCCOPY));
    // This one does reach the bitmap: -0x7FFFFFFE + 0x7FFFFFFF = 1, so column 0 is covered. Its
    // source column, though, lies far beyond the two that exist, so nothing may be drawn. The
    // product of offset and source width needs more than 32 bits.
    EXPECT_TRUE(StretchBlt(dest.dc(), -0x7FFFFFFE, -5, 0x7FFFFFFF, 0x7FFFFFFF, src.dc(), 0x7FFFFFFF,
                           0, 0x7FFFFFFF, 2, SRCCOPY));
    EXPECT_EQ(dest.picture(kLegend), (std::vector<std::string>{"BB", "BB"}));
}

// Every channel used is either 0 or 255, the values that survive the trip through 16 bits; shades
// in between may lose low bits.
TEST_P(GdiBlit, ColoursConvertBetweenDepths) {
    // 32-bit art copied into the screen depth and back keeps exact primaries.
    MemoryCanvas art(MemoryCanvas::dib(2, 1, 32)), screen(dib(2, 1)),
        back(MemoryCanvas::dib(2, 1, 32));
    SetPixel(art.dc(), 0, 0, kRed);
    SetPixel(art.dc(), 1, 0, kWhite);
    ASSERT_TRUE(BitBlt(screen.dc(), 0, 0, 2, 1, art.dc(), 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(back.dc(), 0, 0, 2, 1, screen.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(back.picture(kLegend), std::vector<std::string>{"RW"});
}

// The suffix names the runs Bits32 and Bits16. Test names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Depths, GdiBlit, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

} // namespace

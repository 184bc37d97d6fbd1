// Nine-slice painting at both screen depths: corners one to one, edges and centre stretched or
// tiled, borders shrunk to fit, masks, and the one-pixel shortcuts.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/draw/picture_ref.h"

namespace {

using namespace paint_test;
using ui::PictureRef;
using ui::Point;

class NineSlice : public ::testing::TestWithParam<int> {
protected:
    DepthRoot root{GetParam()};

    // Paints `picture` at (0, 0) in `size` over a background colour and returns the result.
    std::vector<std::string> paint(const PictureRef& picture, Point size,
                                   std::uint32_t background = kBlack) {
        BackBuffer buffer(size.x, size.y);
        buffer.fill(background);
        ui::Canvas canvas(buffer.dc(), {0, 0}, size);
        picture.paint(canvas, {0, 0}, size);
        return buffer.picture();
    }
    static PictureRef framed(const std::u16string& path, int scale, Point inner_min,
                             Point inner_max, bool stretch = false) {
        PictureRef picture(path, stretch, scale);
        picture.set_inner_min(inner_min);
        picture.set_inner_max(inner_max);
        return picture;
    }
};

TEST_P(NineSlice, TheSourceSizeReproducesTheSourcePixelForPixel) {
    const std::vector<std::string> art = {"RGBWY", "YCMRG", "GBWYC", "CMRGB"};
    root.write_picture("\\skins\\exact.bmp", art);
    PictureRef picture = framed(u"\\skins\\exact", 1, {1, 1}, {3, 2});
    EXPECT_EQ(paint(picture, {5, 4}), art);
    // Drawn at an offset inside a larger canvas, too.
    BackBuffer buffer(7, 6);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {7, 6});
    picture.paint(canvas, {2, 1}, {5, 4});
    EXPECT_EQ(buffer.picture()[1], "..RGBWY");
    EXPECT_EQ(buffer.picture()[4], "..CMRGB");
}

TEST_P(NineSlice, ATiledMiddleRepeatsAndEndsWithItsFirstPixels) {
    root.write_picture("\\skins\\tile.bmp", {"RGBCW", "RGBCW"});
    // Middle GBC (3 pixels) into 8: two full copies, then its first two pixels.
    PictureRef tiled = framed(u"\\skins\\tile", 1, {1, 0}, {4, 2});
    EXPECT_EQ(paint(tiled, {10, 2}), (std::vector<std::string>{"RGBCGBCGBW", "RGBCGBCGBW"}));
    // Stretched instead: each middle pixel twice over 6.
    tiled.set_stretch(true);
    EXPECT_EQ(paint(tiled, {8, 2}), (std::vector<std::string>{"RGGBBCCW", "RGGBBCCW"}));
}

TEST_P(NineSlice, EdgesAndCentreStretchOnBothAxes) {
    root.write_picture("\\skins\\box.bmp", {"WRW", "GBY", "WCW"});
    PictureRef box = framed(u"\\skins\\box", 1, {1, 1}, {2, 2}, true);
    // One-pixel edges and centre take the shortcut lines and fills.
    EXPECT_EQ(paint(box, {5, 4}), (std::vector<std::string>{"WRRRW", "GBBBY", "GBBBY", "WCCCW"}));
}

TEST_P(NineSlice, WideBordersGiveUpTheSmallerHalfAtTheStart) {
    // L = 10, R = 6 into 12: L becomes 8 and R 4; the corners keep their outer parts.
    std::string row = "RGBWYCMRGB" + std::string("W") + "YCMRGB";
    root.write_picture("\\skins\\wide.bmp", {row, row, row});
    PictureRef wide = framed(u"\\skins\\wide", 1, {10, 1}, {11, 2});
    EXPECT_EQ(paint(wide, {12, 3}), std::vector<std::string>(3, "RGBWYCMRMRGB"));
}

TEST_P(NineSlice, ANegativeStartBorderPassesItsShortfallToTheEnd) {
    // L = 2, R = 10 into 4: L = -2 becomes 0 and R = 4; the right corner fills the width.
    std::string row = "RG" + std::string("B") + "WYCMRGBWYC";
    root.write_picture("\\skins\\lopsided.bmp", {row, row, row});
    PictureRef lopsided = framed(u"\\skins\\lopsided", 1, {2, 1}, {3, 2});
    EXPECT_EQ(paint(lopsided, {4, 3}), std::vector<std::string>(3, "BWYC"));
}

TEST_P(NineSlice, BlackMaskPixelsKeepTheBackground) {
    // The art is white where the mask is black.
    root.write_picture("\\skins\\masked.bmp", {"RWWG", "WRWW", "WWWW", "BWWY"});
    root.write_picture("\\skins\\masked_1.bmp", {"W..W", ".W..", "....", "W..W"});
    PictureRef masked = framed(u"\\skins\\masked", 1, {1, 1}, {3, 3});
    EXPECT_EQ(paint(masked, {4, 4}, kMagenta),
              (std::vector<std::string>{"RMMG", "MRMM", "MMMM", "BMMY"}));
    // Stretched parts go through the mask too.
    masked.set_stretch(true);
    EXPECT_EQ(
        paint(masked, {6, 6}, kCyan),
        (std::vector<std::string>{"RCCCCG", "CRRCCC", "CRRCCC", "CCCCCC", "CCCCCC", "BCCCCY"}));
}

TEST_P(NineSlice, OnePixelShortcutsDrawWhereTheMaskIsNotBlack) {
    // A grey mask pixel is opaque for the shortcut lines as for every other blit; a black
    // one-pixel centre draws nothing.
    root.write_picture("\\skins\\dot.bmp", {"WRW", "GWY", "WCW"});
    picture_files::Bmp mask;
    mask.width = 3;
    mask.height = 3;
    mask.value = [](int x, int y) -> std::uint32_t {
        if (x == 1 && y == 1)
            return 0x000000;
        if (x == 0 && y == 1)
            return 0x808080;
        return 0xFFFFFF;
    };
    root.write("\\skins\\dot_1.bmp", mask.build());
    PictureRef dot = framed(u"\\skins\\dot", 1, {1, 1}, {2, 2});
    EXPECT_EQ(paint(dot, {5, 5}, kBlue),
              (std::vector<std::string>{"WRRRW", "GBBBY", "GBBBY", "GBBBY", "WCCCW"}));
}

TEST_P(NineSlice, PreScaledOnePixelPartsTakeEachOfTheirSourcePixels) {
    // Scale 2 art whose two-pixel edges differ across their thickness: line i of an edge takes
    // source pixel i.
    root.write_picture("\\skins\\frame_x2.bmp",
                       {"WWCCWW", "WWMMWW", "RGBBYC", "RGBBYC", "WWGGWW", "WWRRWW"});
    PictureRef frame = framed(u"\\skins\\frame", 2, {2, 2}, {4, 4});
    ASSERT_EQ(frame.bitmap()->scale(), 2);
    EXPECT_EQ(paint(frame, {8, 8}),
              (std::vector<std::string>{"WWCCCCWW", "WWMMMMWW", "RGBBBBYC", "RGBBBBYC", "RGBBBBYC",
                                        "RGBBBBYC", "WWGGGGWW", "WWRRRRWW"}));
}

TEST_P(NineSlice, RescaledOnePixelEdgesAreDrawnAsLinesOfOneColour) {
    // 1x art at scale 2: the doubled left border of a doubled middle is two lines of one colour.
    root.write_picture("\\skins\\small.bmp", {"WCW", "RBY", "WGW"});
    PictureRef small = framed(u"\\skins\\small", 2, {2, 2}, {4, 4});
    EXPECT_EQ(paint(small, {6, 8}),
              (std::vector<std::string>{"WWCCWW", "WWCCWW", "RRBBYY", "RRBBYY", "RRBBYY", "RRBBYY",
                                        "WWGGWW", "WWGGWW"}));
}

INSTANTIATE_TEST_SUITE_P(Depths, NineSlice, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

} // namespace

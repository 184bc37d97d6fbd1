// Per-pixel alpha: pictures with an "_8" mask are blended over the canvas through two 32-bit
// surfaces, at both screen depths.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/draw/dib_surface.h"
#include "ui/draw/picture_ref.h"

namespace {

using namespace paint_test;
using ui::DibSurface;
using ui::PictureRef;
using ui::Point;

// A channel value as a surface of the given depth holds it: cut to `bits` and widened back.
std::uint32_t held(std::uint32_t value, int bits) {
    std::uint32_t v = value >> (8 - bits), out = 0;
    int filled = 0;
    while (filled < 8) {
        out = (out << bits) | v;
        filled += bits;
    }
    return (out >> (filled - 8)) & 0xFF;
}

// The canvas blend per channel: floor(((256 - a) * d + a * s) / 256).
std::uint32_t blend(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    return ((256 - a) * d + a * s) / 256;
}

class Alpha : public ::testing::TestWithParam<int> {
protected:
    DepthRoot root{GetParam()};
    int depth() const { return GetParam(); }

    // What the canvas shows after blending `s` over `d` with mask blue `mask`.
    std::uint32_t expected(std::uint32_t d, std::uint32_t s, std::uint32_t mask) const {
        const int bits[3] = {depth() == 16 ? 5 : 8, depth() == 16 ? 6 : 8, depth() == 16 ? 5 : 8};
        std::uint32_t a = held(mask, bits[2]);
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            int shift = 16 - 8 * c;
            std::uint32_t dc = held((d >> shift) & 0xFF, bits[c]);
            std::uint32_t sc = held((s >> shift) & 0xFF, bits[c]);
            out |= held(blend(dc, sc, a), bits[c]) << shift;
        }
        return out;
    }

    void write_alpha_picture(const std::string& name, std::uint32_t colour, std::uint32_t mask) {
        root.write("\\skins\\" + name + ".bmp",
                   picture_files::bmp24(3, 2, [=](int, int) { return colour; }));
        root.write("\\skins\\" + name + "_8.bmp",
                   picture_files::bmp24(3, 2, [=](int, int) { return mask; }));
    }

    std::uint32_t paint_over(const std::string& name, std::uint32_t background) {
        PictureRef picture(u"\\skins\\" + std::u16string(name.begin(), name.end()), false, 1);
        EXPECT_TRUE(picture.bitmap()->alpha());
        BackBuffer buffer(3, 2);
        buffer.fill(background);
        ui::Canvas canvas(buffer.dc(), {0, 0}, {3, 2});
        picture.paint(canvas, {0, 0}, {3, 2});
        return buffer.at(1, 1);
    }
};

TEST_P(Alpha, OpacityComesFromTheMasksBlueChannel) {
    const std::uint32_t s = 0xC86E14, d = 0x1EDC5A;
    struct Case {
        const char* name;
        std::uint32_t mask;
    };
    for (Case c : {Case{"opaque", 0xFFFFFF}, Case{"grey", 0x808080}, Case{"blue_only", 0x0000C0},
                   Case{"faint", 0x202020}}) {
        write_alpha_picture(c.name, s, c.mask);
        EXPECT_EQ(paint_over(c.name, d), expected(d, s, c.mask & 0xFF)) << c.name;
    }
}

TEST_P(Alpha, ABlackMaskLeavesTheCanvasUnchanged) {
    write_alpha_picture("clear", kRed, 0x000000);
    EXPECT_EQ(paint_over("clear", 0x3060A0), expected(0x3060A0, 0, 0));
    write_alpha_picture("red_mask", kWhite, 0xFF0000); // only blue counts
    EXPECT_EQ(paint_over("red_mask", kGreen), kGreen);
}

TEST_P(Alpha, FullOpacityLeavesOneTwoHundredFiftySixthOfTheBackground) {
    // The blend keeps 1/256 of the background at alpha 255: white over black gives 254 at 32
    // bits, which 16-bit pixels cannot tell from 255.
    write_alpha_picture("white", kWhite, 0xFFFFFF);
    EXPECT_EQ(paint_over("white", kBlack), depth() == 32 ? 0xFEFEFEu : 0xFFFFFFu);
    write_alpha_picture("black", kBlack, 0xFFFFFF);
    EXPECT_EQ(paint_over("black", kWhite), kBlack);
}

TEST_P(Alpha, TheMaskIsDrawnWithThePictureGeometry) {
    // A 2 x 1 picture stretched to 4 x 1: the left half opaque red, the right half clear.
    root.write("\\skins\\half.bmp",
               picture_files::bmp24(2, 1, [](int x, int) { return x == 0 ? kRed : kYellow; }));
    root.write("\\skins\\half_8.bmp",
               picture_files::bmp24(2, 1, [](int x, int) { return x == 0 ? kWhite : kBlack; }));
    PictureRef half(u"\\skins\\half", true, 1);
    half.set_inner_max({2, 1});
    BackBuffer buffer(4, 1);
    buffer.fill(kBlue);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {4, 1});
    half.paint(canvas, {0, 0}, {4, 1});
    EXPECT_EQ(buffer.at(0, 0), expected(kBlue, kRed, 0xFF));
    EXPECT_EQ(buffer.at(1, 0), expected(kBlue, kRed, 0xFF));
    EXPECT_EQ(buffer.at(2, 0), kBlue);
    EXPECT_EQ(buffer.at(3, 0), kBlue);
}

TEST_P(Alpha, TheCanvasClipLimitsTheWriteBack) {
    write_alpha_picture("clipped", kBlack, 0xFFFFFF);
    PictureRef picture(u"\\skins\\clipped", false, 1);
    BackBuffer buffer(3, 2);
    buffer.fill(kWhite);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {3, 2});
    canvas.push_clip({1, 0}, {1, 2});
    picture.paint(canvas, {0, 0}, {3, 2});
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"W.W", "W.W"}));
}

TEST_P(Alpha, ASurfaceThatCannotBeMadeIsNotPaintedIntoOrBack) {
    write_alpha_picture("huge", kRed, 0xFFFFFF);
    PictureRef picture(u"\\skins\\huge", true, 1);
    BackBuffer buffer(3, 2);
    buffer.fill(kGreen);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {3, 2});
    // 40,000 x 40,000 x 4 bytes does not fit: both surfaces are refused, nothing is drawn.
    picture.paint(canvas, {0, 0}, {40000, 40000});
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"GGG", "GGG"}));
    DibSurface refused(Point{40000, 40000});
    EXPECT_FALSE(refused.valid());
    EXPECT_EQ(refused.rows().height(), 0);
    refused.paint_back(canvas, {0, 0});
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"GGG", "GGG"}));
}

INSTANTIATE_TEST_SUITE_P(Depths, Alpha, ::testing::Values(32, 16),
                         [](const auto& info) { return "Bits" + std::to_string(info.param); });

class AlphaBlend : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
};

TEST_F(AlphaBlend, BlendsTwoChannelsPerMultiplicationExactly) {
    struct Case {
        std::uint32_t background, picture, result;
    };
    const Case cases[] = {
        {0xFF102030, 0x00F0E0D0, 0xFF102030}, // a = 0 keeps the background, alpha included
        {0x00000000, 0xFFFFFFFF, 0xFEFEFEFE}, // a = 255 leaves 1/256 of it
        {0xFF000000, 0x80FFFFFF, 0xBF7F7F7F}, // half: alpha (255 + 128) / 2 too
        {0xFF204060, 0x80604020, 0xBF404040}, // half-way between the two
        {0xFFFFFFFF, 0x40000000, 0xCFBFBFBF},
    };
    DibSurface background(Point{int(std::size(cases)), 1});
    DibSurface picture(Point{int(std::size(cases)), 1});
    ASSERT_TRUE(background.valid());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        background.rows().row(0)[i] = cases[i].background;
        picture.rows().row(0)[i] = cases[i].picture;
    }
    ui::blend_over(background, picture);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(background.rows().row(0)[i], cases[i].result) << i;
}

TEST_F(AlphaBlend, SurfacesOfDifferentSizesAreNotBlended) {
    DibSurface background(Point{2, 1});
    DibSurface picture(Point{1, 1});
    background.rows().row(0)[0] = 0x11223344;
    picture.rows().row(0)[0] = 0xFFFFFFFF;
    ui::blend_over(background, picture);
    EXPECT_EQ(background.rows().row(0)[0], 0x11223344u);
}

TEST(RowTableTest, NegativeStridesStartAtTheLastRowInMemory) {
    std::uint8_t block[4 * 3] = {};
    ui::RowTable table;
    table.set(block, 1, 3, -4);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(table.row(0)), block + 8);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(table.row(2)), block);
    // A smaller table reuses its rows; a larger one grows them.
    table.set(block, 1, 2, 4);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(table.row(1)), block + 4);
    table.set(block, 1, 3, 4);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(table.row(2)), block + 8);
}

} // namespace

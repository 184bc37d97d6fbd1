// Visual styles: their defaults and the shared picture and font they hold.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/visual_style.h"

namespace {

using namespace paint_test;
using ui::FontCache;
using ui::FontDesc;
using ui::FontHandle;
using ui::PictureCache;
using ui::StateStyles;
using ui::VisualStyle;

TEST(VisualStyleTest, DefaultsToNoPictureNoFontAndOpaqueBlack) {
    VisualStyle style;
    EXPECT_EQ(style.picture.bitmap(), nullptr);
    EXPECT_EQ(style.font.font(), nullptr);
    EXPECT_EQ(style.colour, (ui::Colour{0, 0, 0, 255}));
    StateStyles styles;
    EXPECT_EQ(styles.size(), 6u);
    // Each element of the array starts opaque too, not zeroed.
    EXPECT_EQ(styles[ui::STYLE_DISABLED].colour.alpha, 255);
}

// Both caches live only while something uses an entry, so the inner block must end before the last
// checks.
TEST(VisualStyleTest, StylesShareFontsAndPicturesAndReleaseThemAll) {
    DepthRoot root{32};
    root.write_picture("\\skins\\b.bmp", {"RG"});
    {
        StateStyles styles;
        FontHandle font(FontDesc(u"TalkmeshTestFixed", 12, 1));
        for (VisualStyle& style : styles) {
            style.font = font;
            // A new reference is built from the path on each pass, yet the cache keeps one bitmap
            // for all six.
            style.picture = ui::PictureRef(u"\\skins\\b.bmp", false, 1);
        }
        // Copying the array adds uses but no cache entries: twelve styles still share one font and
        // one picture.
        StateStyles copy = styles;
        EXPECT_EQ(copy[ui::STYLE_PRESSED].font.font(), font.font());
        EXPECT_EQ(copy[ui::STYLE_PRESSED].picture.bitmap(), styles[0].picture.bitmap());
        EXPECT_EQ(FontCache::size(), 1u);
        EXPECT_EQ(PictureCache::size(), 1u);
    }
    EXPECT_FALSE(FontCache::exists());
    EXPECT_FALSE(PictureCache::exists());
}

} // namespace

// Pictures: the cache shares one loaded picture per (path, scale), loads each file once while
// referenced, keeps failed loads, and picks image and mask files by scale.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/draw/picture_ref.h"

namespace {

using namespace paint_test;
using ui::PictureCache;
using ui::PictureRef;
using ui::Point;

class PictureCacheTest : public ::testing::Test {
protected:
    DepthRoot root{32};

    static int bitmap_width(HBITMAP bitmap) {
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        return info.bmWidth;
    }
};

TEST_F(PictureCacheTest, TheMapLivesExactlyAsLongAsItsUsers) {
    EXPECT_FALSE(PictureCache::exists());
    {
        PictureRef empty;
        EXPECT_TRUE(PictureCache::exists());
        EXPECT_EQ(PictureCache::size(), 0u);
        EXPECT_EQ(empty.bitmap(), nullptr);
        EXPECT_EQ(empty.scale(), 0);
        EXPECT_TRUE(empty.path().empty());
    }
    EXPECT_FALSE(PictureCache::exists());
}

TEST_F(PictureCacheTest, TwoReferencesShareOnePictureReadOnce) {
    root.write_picture("\\skins\\button.bmp", {"RG", "BW", "YC"});
    {
        PictureRef first(u"\\skins\\button", false, 1);
        ASSERT_NE(first.bitmap(), nullptr);
        ASSERT_TRUE(first.bitmap()->has_image());
        EXPECT_EQ(first.source_max(), (Point{2, 3}));
        EXPECT_EQ(first.inner_max(), (Point{2, 3}));
        EXPECT_EQ(first.source_min(), (Point{0, 0}));
        EXPECT_EQ(first.path(), u"\\skins\\button");
        EXPECT_EQ(first.scale(), 1);
        // Gone from the disk, still shared from the cache.
        root.remove("\\skins\\button.bmp");
        PictureRef second(u"\\skins\\button", true, 1);
        EXPECT_EQ(second.bitmap(), first.bitmap());
        EXPECT_TRUE(second.stretch());
        EXPECT_EQ(PictureCache::size(), 1u);
    }
    // The last reference freed the picture: a new request reads the file again.
    root.write_picture("\\skins\\button.bmp", {"RGBW"});
    PictureRef again(u"\\skins\\button", false, 1);
    ASSERT_NE(again.bitmap(), nullptr);
    EXPECT_EQ(again.bitmap()->width(), 4);
}

TEST_F(PictureCacheTest, ScaleAndLetterCaseMakeSeparateEntries) {
    root.write_picture("\\skins\\icon.bmp", {"RG"});
    PictureRef one(u"\\skins\\icon", false, 1);
    PictureRef two(u"\\skins\\icon", false, 2);
    PictureRef other_case(u"\\Skins\\Icon", false, 1);
    EXPECT_EQ(PictureCache::size(), 3u);
    EXPECT_NE(one.bitmap(), two.bitmap());
    EXPECT_NE(one.bitmap(), other_case.bitmap());
    // File lookup ignores case, so both spellings read the same file.
    EXPECT_TRUE(other_case.bitmap()->has_image());
}

TEST_F(PictureCacheTest, CopiesAndAssignmentsShareAndReleaseTheEntry) {
    root.write_picture("\\skins\\a.bmp", {"R"});
    root.write_picture("\\skins\\b.bmp", {"G"});
    PictureRef a(u"\\skins\\a", false, 1);
    a.set_inner_min({1, 2});
    {
        PictureRef copy(a);
        EXPECT_EQ(copy.bitmap(), a.bitmap());
        EXPECT_EQ(copy.inner_min(), (Point{1, 2}));
        PictureRef b(u"\\skins\\b", false, 1);
        EXPECT_EQ(PictureCache::size(), 2u);
        b = a; // releases b's picture, the last user of it
        EXPECT_EQ(b.bitmap(), a.bitmap());
        EXPECT_EQ(PictureCache::size(), 1u);
        PictureRef& same = b;
        b = same;
        copy = a;
        EXPECT_EQ(copy.bitmap(), a.bitmap());
        PictureRef empty;
        copy = empty;
        EXPECT_EQ(copy.bitmap(), nullptr);
        EXPECT_EQ(copy.inner_min(), (Point{0, 0}));
    }
    // Only `a` holds the entry now; it survives the copies.
    EXPECT_EQ(PictureCache::size(), 1u);
    EXPECT_TRUE(a.bitmap()->has_image());
}

TEST_F(PictureCacheTest, AFailedLoadIsKeptAndNotRetriedWhileReferenced) {
    PictureRef missing(u"\\skins\\missing", false, 1);
    ASSERT_NE(missing.bitmap(), nullptr);
    EXPECT_FALSE(missing.bitmap()->has_image());
    EXPECT_EQ(missing.size(), (Point{0, 0}));
    root.write_picture("\\skins\\missing.bmp", {"R"});
    PictureRef again(u"\\skins\\missing", false, 1);
    EXPECT_EQ(again.bitmap(), missing.bitmap());
    EXPECT_FALSE(again.bitmap()->has_image());
    // Painting and hit testing a picture without image do nothing and miss.
    BackBuffer buffer(2, 2);
    buffer.fill(kBlue);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {2, 2});
    again.paint(canvas, {0, 0}, {2, 2});
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"BB", "BB"}));
}

TEST_F(PictureCacheTest, AFileThatIsNotAPictureLoadsNothing) {
    root.write("\\skins\\text.bmp", {'h', 'e', 'l', 'l', 'o'});
    PictureRef text(u"\\skins\\text", false, 1);
    EXPECT_FALSE(text.bitmap()->has_image());
}

TEST_F(PictureCacheTest, MasksComeFromTheOneBitFileBeforeTheAlphaFile) {
    root.write_picture("\\skins\\both.bmp", {"R"});
    root.write_picture("\\skins\\both_1.bmp", {"W"});
    root.write_picture("\\skins\\both_8.bmp", {"W"});
    root.write_picture("\\skins\\alpha.bmp", {"R"});
    root.write_picture("\\skins\\alpha_8.bmp", {"W"});
    PictureRef both(u"\\skins\\both", false, 1);
    PictureRef alpha(u"\\skins\\alpha", false, 1);
    EXPECT_NE(both.bitmap()->mask(), nullptr);
    EXPECT_FALSE(both.bitmap()->alpha());
    EXPECT_NE(alpha.bitmap()->mask(), nullptr);
    EXPECT_TRUE(alpha.bitmap()->alpha());
}

TEST_F(PictureCacheTest, PreScaledArtIsUsedAsItIsWithOnlyItsOwnMasks) {
    root.write_picture("\\skins\\p.bmp", {"R"});
    root.write_picture("\\skins\\p_1.bmp", {"W"});
    root.write_picture("\\skins\\p_x2.bmp", {"RG", "BW", "YC"});
    PictureRef scaled(u"\\skins\\p", false, 2);
    ASSERT_TRUE(scaled.bitmap()->has_image());
    EXPECT_EQ(scaled.bitmap()->mask(), nullptr);
    EXPECT_EQ(scaled.size(), (Point{2, 3}));
    EXPECT_EQ(bitmap_width(scaled.bitmap()->image()), 2);
    EXPECT_EQ(scaled.bitmap()->scale(), 2);
}

TEST_F(PictureCacheTest, RescaledArtIsReferencedWhole) {
    // No "_x2" art: the 1x picture and its mask are doubled, and the whole-picture reference
    // spans the doubled bitmap, not its top-left quarter.
    root.write_picture("\\skins\\r.bmp", {"RG", "BW"});
    root.write_picture("\\skins\\r_1.bmp", {"WW", "W."});
    PictureRef scaled(u"\\skins\\r", false, 2);
    ASSERT_TRUE(scaled.bitmap()->has_image());
    EXPECT_EQ(bitmap_width(scaled.bitmap()->image()), 4);
    EXPECT_EQ(bitmap_width(scaled.bitmap()->mask()), 4);
    EXPECT_EQ(scaled.size(), (Point{4, 4}));
    BackBuffer buffer(4, 4);
    buffer.fill(kMagenta);
    ui::Canvas canvas(buffer.dc(), {0, 0}, {4, 4});
    scaled.paint(canvas, {0, 0}, {4, 4});
    // The mask's black quarter lets the background through; the image is white there.
    EXPECT_EQ(buffer.picture(), (std::vector<std::string>{"RRGG", "RRGG", "BBMM", "BBMM"}));
}

} // namespace

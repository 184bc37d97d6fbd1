// Mapping destination points to picture pixels, sizes, and hit testing.
#include "tests/ui/draw/paint_fixture.h"
#include "ui/draw/bitmap_rep.h"
#include "ui/draw/picture_ref.h"

namespace {

using namespace paint_test;
using ui::map_coordinate;
using ui::PictureRef;
using ui::Point;

struct MapCase {
    const char* name;
    int d0, d1, s0, i0, i1, s1;
    bool stretch;
    std::vector<int> expected; // for d = d0 - 1 ... d1
};

void PrintTo(const MapCase& c, std::ostream* out) {
    *out << c.name;
}

class MapCoordinate : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapCoordinate, MapsEveryDestinationPoint) {
    const MapCase& c = GetParam();
    std::vector<int> mapped;
    for (int d = c.d0 - 1; d <= c.d1; ++d)
        mapped.push_back(map_coordinate(d, c.d0, c.d1, c.s0, c.i0, c.i1, c.s1, c.stretch));
    EXPECT_EQ(mapped, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapCoordinate,
    ::testing::Values(
        // A destination of the source's size is the identity; its edge d1 is outside.
        MapCase{"Identity", 10, 16, 3, 5, 7, 9, false, {-1, 3, 4, 5, 6, 7, 8, -1}},
        // Borders 1 and 1 around a tiled middle of 4 that repeats every 4 pixels.
        MapCase{"TiledMiddle", 0, 11, 0, 1, 5, 6, false, {-1, 0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 5, -1}},
        // A zero-width tiled middle maps to 0.
        MapCase{"ZeroWidthMiddle", 0, 5, 0, 1, 1, 2, false, {-1, 0, 1, 0, 0, 1, -1}},
        // A stretched middle of 2 over 6 destination pixels.
        MapCase{"StretchedMiddle", 0, 8, 0, 1, 3, 4, true, {-1, 0, 1, 1, 1, 2, 2, 2, 3, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

class PictureRefTest : public ::testing::Test {
protected:
    DepthRoot root{32};
};

TEST_F(PictureRefTest, SizesComeFromTheGeometry) {
    PictureRef ref;
    ref.set_source_min({2, 1});
    ref.set_inner_min({5, 3});
    ref.set_inner_max({7, 8});
    ref.set_source_max({10, 12});
    EXPECT_EQ(ref.size(), (Point{8, 11}));
    EXPECT_EQ(ref.border_size(), (Point{3 + 3, 2 + 4}));
    EXPECT_EQ(ref.map_point({4, 4}, {4, 4}, {12, 15}), (Point{2, 1}));
}

TEST_F(PictureRefTest, HitTestingFollowsTheMask) {
    root.write_picture("\\skins\\hit.bmp", {"RR", "RR"});
    root.write_picture("\\skins\\hit_1.bmp", {"W.", "WW"});
    root.write_picture("\\skins\\solid.bmp", {"RR", "RR"});
    PictureRef hit(u"\\skins\\hit", false, 1);
    PictureRef solid(u"\\skins\\solid", false, 1);
    PictureRef empty;
    const Point at{10, 20}, size{2, 2};
    EXPECT_FALSE(hit.is_transparent_at({10, 20}, at, size));
    EXPECT_TRUE(hit.is_transparent_at({11, 20}, at, size)); // black mask pixel
    EXPECT_FALSE(hit.is_transparent_at({11, 21}, at, size));
    // The right and bottom edges are outside.
    EXPECT_TRUE(hit.is_transparent_at({12, 21}, at, size));
    EXPECT_TRUE(hit.is_transparent_at({10, 22}, at, size));
    EXPECT_TRUE(hit.is_transparent_at({9, 20}, at, size));
    // Without a mask the whole rectangle is opaque; without a picture nothing is.
    EXPECT_FALSE(solid.is_transparent_at({11, 20}, at, size));
    EXPECT_TRUE(solid.is_transparent_at({12, 20}, at, size));
    EXPECT_TRUE(empty.is_transparent_at({10, 20}, at, size));
}

} // namespace

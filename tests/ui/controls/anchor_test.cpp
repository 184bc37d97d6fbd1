// Anchor layout along one axis: every mode, the truncating divisions, the zero design extent, and
// the skin names of the modes.
#include "ui/controls/anchor.h"

#include <gtest/gtest.h>

namespace {

using ui::anchor_axis;
using ui::AxisPlacement;

// One row of the table: the arguments for anchor_axis and the place and extent it must return.
// Here what is only the failure label, so a broken row names itself.
struct AxisCase {
    const char* what;
    int mode, origin, extent, design_extent, position, size;
    int want_position, want_extent;
};

class AnchorAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AnchorAxis, PlacesTheChildByItsMode) {
    const AxisCase& c = GetParam();
    AxisPlacement got =
        anchor_axis(c.mode, c.origin, c.extent, c.design_extent, c.position, c.size);
    EXPECT_EQ(got.position, c.want_position) << c.what;
    EXPECT_EQ(got.extent, c.want_extent) << c.what;
}

// MAX_SIDE adds the growth to the place: 200 + (320 - 240) = 280. RATIO truncates both ends and
// takes the extent from their difference: -10 * 100 / 30 gives -33, -5 * 100 / 30 gives -16, so
// the extent is 17, not the 16 that scaling 5 alone would give. CENTER scales the middle and keeps
// the extent: (100 + 20) * 480 / 240 - 20 = 220. The last row needs 60000 * 60000, which does not
// fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorAxis,
    ::testing::Values(
        AxisCase{"min side keeps the near margin", ui::MIN_SIDE, 0, 320, 240, 200, 40, 200, 40},
        AxisCase{"min side follows the origin", ui::MIN_SIDE, 10, 320, 240, 200, 40, 210, 40},
        AxisCase{"both sides grow with the container", ui::BOTH_SIDE, 5, 320, 240, 10, 220, 15,
                 300},
        AxisCase{"both sides shrink with the container", ui::BOTH_SIDE, 0, 200, 240, 10, 220, 10,
                 180},
        AxisCase{"max side keeps the far margin", ui::MAX_SIDE, 0, 320, 240, 200, 40, 280, 40},
        AxisCase{"max side from an origin", ui::MAX_SIDE, 7, 320, 240, 200, 40, 287, 40},
        AxisCase{"ratio scales place and extent", ui::RATIO, 0, 480, 240, 200, 40, 400, 80},
        AxisCase{"ratio truncates both ends", ui::RATIO, 0, 100, 30, 10, 10, 33, 33},
        AxisCase{"ratio truncates toward zero", ui::RATIO, 0, 100, 30, -10, 5, -33, 17},
        AxisCase{"centre keeps the relative centre", ui::CENTER, 0, 480, 240, 100, 40, 220, 40},
        AxisCase{"centre with an odd extent", ui::CENTER, 3, 300, 200, 50, 21, 83, 21},
        AxisCase{"centre without a design extent", ui::CENTER, 4, 300, 0, 50, 21, 54, 21},
        AxisCase{"ratio without a design extent", ui::RATIO, 4, 300, 0, 50, 21, 54, 21},
        AxisCase{"unknown mode", 9, 4, 300, 200, 50, 21, 54, 21},
        AxisCase{"large values do not overflow", ui::RATIO, 0, 60000, 30000, 30000, 30000, 60000,
                 60000}));

// Matching is by case and by every character: the lower-case name, the other spelling and the name
// with a trailing space all fall back to MIN_SIDE, as the empty name does.
TEST(AnchorModeByName, OnlyTheExactNamesCountEverythingElseIsMinSide) {
    const std::pair<std::u16string, int> cases[] = {
        {u"MIN_SIDE", ui::MIN_SIDE}, {u"BOTH_SIDE", ui::BOTH_SIDE}, {u"MAX_SIDE", ui::MAX_SIDE},
        {u"RATIO", ui::RATIO},       {u"CENTER", ui::CENTER},       {u"center", ui::MIN_SIDE},
        {u"CENTRE", ui::MIN_SIDE},   {u"", ui::MIN_SIDE},           {u"RATIO ", ui::MIN_SIDE}};
    for (const auto& [name, mode] : cases)
        EXPECT_EQ(ui::anchor_mode_by_name(name), mode) << std::string(name.begin(), name.end());
}

} // namespace

#include "voice/finish_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using voice::FeatureFrame;
using voice::TagVariant;

// Raw frames from a per-frame loudness: every band holds the same value, plus a band-specific
// offset so that the band minimums differ.
TagVariant variant_from_levels(const std::vector<int32_t>& levels) {
    TagVariant v;
    for (int32_t level : levels)
        v.raw.push_back({level + 7, level + 100, level + 3000, level});
    v.frame_count = static_cast<int32_t>(levels.size());
    return v;
}

// Quiet frames at 100 (the first at 0), loud frames at 10,000 in the given [start, end) runs.
std::vector<int32_t> bursts(int frames, std::vector<std::pair<int, int>> loud) {
    std::vector<int32_t> levels(frames, 100);
    levels[0] = 0;
    for (auto [start, end] : loud)
        for (int i = start; i < end; ++i)
            levels[i] = 10000;
    return levels;
}

struct PartCase {
    const char* name;
    std::vector<int32_t> levels;
    int part_count;
    std::array<int32_t, 3> start;
    std::array<int32_t, 3> end;
};

TEST(FinishVariant, FindsTheEnergyParts) {
    const PartCase cases[] = {
        {"silence", std::vector<int32_t>(30, 0), 1, {0, 0, 0}, {30, 0, 0}},
        {"steady_tone", std::vector<int32_t>(30, 5000), 1, {0, 0, 0}, {30, 0, 0}},
        {"one_burst", bursts(40, {{10, 30}}), 1, {0, 0, 0}, {40, 0, 0}},
        // Gap 20..50 (30 frames) narrows to 4 frames about its middle 35.
        {"two_bursts_30_apart", bursts(70, {{5, 20}, {50, 65}}), 2, {0, 37, 0}, {33, 70, 0}},
        {"two_bursts_4_apart_stay", bursts(30, {{5, 12}, {16, 25}}), 2, {0, 16, 0}, {12, 30, 0}},
        // Gap 12..17 (5 frames): middle 14.
        {"two_bursts_5_apart_narrow", bursts(30, {{5, 12}, {17, 25}}), 2, {0, 16, 0}, {12, 30, 0}},
        {"three_bursts", bursts(80, {{2, 12}, {30, 40}, {60, 75}}), 3, {0, 23, 52}, {19, 48, 80}},
        {"three_frame_burst_is_no_part", bursts(40, {{5, 8}, {20, 30}}), 1, {0, 0, 0}, {40, 0, 0}},
        {"four_frame_burst_is_a_part", bursts(40, {{5, 9}, {20, 30}}), 2, {0, 16, 0}, {12, 40, 0}},
        {"burst_reaching_the_end", bursts(40, {{5, 15}, {30, 40}}), 2, {0, 24, 0}, {20, 40, 0}},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        TagVariant v = variant_from_levels(c.levels);
        voice::finish_variant(v);
        EXPECT_EQ(v.part_count, c.part_count);
        EXPECT_EQ(v.part_start, c.start);
        EXPECT_EQ(v.part_end, c.end);
        EXPECT_TRUE(voice::parts_are_valid(v));
    }
}

// Quieter frames between loud ones are found by raising the level step by step: here the
// frames between the bursts are at 2,000, above the first level (100) but below the threshold.
TEST(FinishVariant, RaisesTheLevelUntilBurstsStandApart) {
    std::vector<int32_t> levels(60, 2000);
    levels[0] = 0;
    levels[1] = 100;
    for (int i = 10; i < 20; ++i)
        levels[i] = 10000;
    for (int i = 35; i < 45; ++i)
        levels[i] = 10000;
    TagVariant v = variant_from_levels(levels);
    voice::finish_variant(v);
    EXPECT_EQ(v.part_count, 2);
    EXPECT_EQ(v.part_start, (std::array<int32_t, 3>{0, 29, 0}));
    EXPECT_EQ(v.part_end, (std::array<int32_t, 3>{25, 60, 0}));
}

TEST(FinishVariant, RemovesBandMinimumsAndNormalisesInsideTheParts) {
    TagVariant v = variant_from_levels(bursts(70, {{5, 20}, {50, 65}}));
    voice::finish_variant(v);
    ASSERT_EQ(v.norm.size(), 70u);
    for (int b = 0; b < voice::kBandCount; ++b) {
        int32_t least = v.raw[0][b];
        for (const FeatureFrame& f : v.raw)
            least = std::min(least, f[b]);
        EXPECT_EQ(least, 0) << "band " << b;
    }
    // Norm over the frames inside the parts: 30 loud frames, 33 + 33 - 30 - 1 quiet ones (frame 0
    // is 0), the 4 gap frames left out; each frame has four equal bands.
    const double norm = std::sqrt(4.0 * (30 * 10000.0 * 10000 + 35 * 100.0 * 100));
    const int64_t n = static_cast<int64_t>(norm);
    for (int i = 0; i < 70; ++i)
        for (int b = 0; b < voice::kBandCount; ++b) {
            ASSERT_GE(v.norm[i][b], 0);
            ASSERT_LE(v.norm[i][b], 1024);
            ASSERT_EQ(v.norm[i][b], static_cast<int64_t>(v.raw[i][b]) * 1024 / n) << i;
        }
}

TEST(FinishVariant, LeavesAVariantWithoutFramesAlone) {
    TagVariant v;
    voice::finish_variant(v);
    EXPECT_EQ(v.part_count, 0);
    EXPECT_TRUE(v.norm.empty());
}

TEST(FinishVariant, SilenceNormalisesToZeros) {
    TagVariant v = variant_from_levels(std::vector<int32_t>(10, 0));
    voice::finish_variant(v);
    for (const voice::NormFrame& f : v.norm)
        EXPECT_EQ(f, (voice::NormFrame{0, 0, 0, 0}));
}

} // namespace

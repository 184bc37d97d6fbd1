#include "voice/endpoints.h"

#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using voice_test::SyntheticAudio;

constexpr int kMargin = 8815; // samples kept around the speech
constexpr int kMinMargin = 5500;

struct SmoothCase {
    const char* name;
    std::vector<int32_t> peaks;
    std::vector<int32_t> smoothed;
};

// Each window averages itself, up to seven later windows and up to seven earlier ones (never
// window 0), always from the peaks as measured: a loud window spreads evenly over the windows that
// see it, not again through already smoothed neighbours.
TEST(SmoothPeaks, AveragesTheUnsmoothedNeighbours) {
    const SmoothCase cases[] = {
        {"spike_at_window_1",
         {0, 160, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {20, 20, 17, 16, 14, 14, 14, 14, 14, 0, 0, 0}},
        {"window_0_only_counts_for_itself",
         {900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {112, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short_run", {10, 20, 30}, {20, 25, 25}},
        {"single_window", {7}, {7}},
    };
    for (const SmoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(voice::smooth_peaks(c.peaks), c.smoothed);
    }
}

TEST(WindowPeaks, MeasureTheDistanceFromTheWindowMean) {
    std::vector<int16_t> samples(3 * 110 + 110, 500); // four windows' worth, the last one partial
    EXPECT_EQ(voice::window_peaks(samples.data(), 3), (std::vector<int32_t>{0, 0, 0}));

    // One sample raised by 660 moves the mean to 500 + 660 / 220 = 503.
    samples[10] = 1160;
    EXPECT_EQ(voice::window_peaks(samples.data(), 1), (std::vector<int32_t>{657}));
}

TEST(WindowPeaks, FullScaleInputNeedsMoreThanSixteenBits) {
    std::vector<int16_t> samples(220, -32768);
    samples[0] = 32767;
    // mean = (32767 - 219 * 32768) / 220 = -32470
    EXPECT_EQ(voice::window_peaks(samples.data(), 1), (std::vector<int32_t>{65237}));

    const SyntheticAudio square = SyntheticAudio().clipped(220, 2);
    EXPECT_EQ(voice::window_peaks(square.samples().data(), 1), (std::vector<int32_t>{32768}));
}

TEST(FindEndpoints, TooLittleAudioGivesTheEmptyVariantAndNoRange) {
    const std::vector<uint8_t> bytes(1000, 0);
    for (int length : {0, -2, 2, 439}) {
        int start = -1, end = -1;
        const voice::TagVariant v = voice::find_endpoints(bytes.data(), length, 384, start, end);
        EXPECT_EQ(v.frame_count, 0) << length;
        EXPECT_TRUE(v.raw.empty()) << length;
        EXPECT_EQ(start, -1) << length;
        EXPECT_EQ(end, -1) << length;
    }
    int start = -1, end = -1;
    EXPECT_EQ(voice::find_endpoints(nullptr, 1000, 384, start, end).frame_count, 0);
    EXPECT_EQ(start, -1);
}

TEST(FindEndpoints, RangeShorterThanAFrameGivesNoFramesButAnOffsetRange) {
    const std::vector<uint8_t> bytes = SyntheticAudio().tone(500, 20, 8000).bytes();
    int start = -1, end = -1;
    const voice::TagVariant v = voice::find_endpoints(bytes.data(), 1000, 384, start, end);
    EXPECT_EQ(v.frame_count, 0);
    EXPECT_TRUE(v.raw.empty());
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1000);
}

TEST(FindEndpoints, DigitalSilenceKeepsOnlyTheMarginAfterTheStart) {
    const SyntheticAudio audio = SyntheticAudio().silence(22050, 0);
    int start = -1, end = -1;
    const voice::TagVariant v =
        voice::find_endpoints(audio.bytes().data(), audio.byte_length(), 384, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2 * kMargin);
    EXPECT_EQ(v.frame_count, (kMargin - 512) / 384 + 1);
    for (const voice::FeatureFrame& f : v.raw)
        EXPECT_EQ(f, voice::FeatureFrame{});
}

struct BurstCase {
    const char* name;
    SyntheticAudio audio;
    int burst_start; // samples
    int burst_end;
};

// The range covers the loud part with between 0.25 s and 0.4 s to spare on each side (the 20
// windows about the centre count for neither side), and the frames are the features at every hop
// from its start.
TEST(FindEndpoints, FramesCoverTheLoudPartAtEveryHop) {
    const BurstCase cases[] = {
        {"tone", SyntheticAudio().silence(22050).tone(6615, 20, 10000).silence(22050), 22050,
         28665},
        {"noise", SyntheticAudio().silence(15000).noise(5000, 12000).silence(20000), 15000, 20000},
        {"clipped_square_wave", SyntheticAudio().silence(22050).clipped(6615, 50).silence(22050),
         22050, 28665},
    };
    for (const BurstCase& c : cases) {
        for (int hop : {384, 406, 362}) {
            SCOPED_TRACE(testing::Message() << c.name << " hop " << hop);
            int start = -1, end = -1;
            const std::vector<uint8_t> bytes = c.audio.bytes();
            const voice::TagVariant v =
                voice::find_endpoints(bytes.data(), c.audio.byte_length(), hop, start, end);
            ASSERT_EQ(start % 2, 0);
            const int first = start / 2, last = end / 2;
            EXPECT_LE(first, c.burst_start - kMinMargin);
            EXPECT_GE(first, c.burst_start - kMargin - 1000);
            EXPECT_GE(last, c.burst_end + kMinMargin);
            EXPECT_LE(last, c.burst_end + kMargin + 1000);
            ASSERT_EQ(v.frame_count, (last - first - 512) / hop + 1);
            ASSERT_EQ(v.raw.size(), static_cast<size_t>(v.frame_count));
            EXPECT_TRUE(v.norm.empty());
            EXPECT_EQ(v.part_count, 0);
            for (int k = 0; k < v.frame_count; ++k)
                ASSERT_EQ(v.raw[k],
                          voice::band_features(c.audio.samples().data() + first + k * hop))
                    << k;
        }
    }
}

} // namespace

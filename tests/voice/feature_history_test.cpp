/*
 * Feeds streams to FeatureHistory in pushes of different sizes and compares what it holds with
 * features computed straight from the same samples. A frame needs 512 samples but consumes only
 * 384, so the remainder has to carry over from push to push. The other tests cover ignored pushes,
 * the growth of the pending array and what clear leaves behind.
 */
#include "voice/feature_history.h"

#include "tests/voice/synthetic_audio.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using voice::FeatureFrame;
using voice::FeatureHistory;

// A stream whose every frame differs from its neighbours.
voice_test::SyntheticAudio varied_stream(int samples) {
    voice_test::SyntheticAudio audio(3);
    // Adds 700 samples a round until there are enough, so the stream may be longer than asked. The
    // tone's bin moves up by 7 and wraps, staying between 3 and 126.
    for (int bin = 3; audio.samples().size() < static_cast<size_t>(samples); bin = bin % 120 + 7)
        audio.tone(450, bin, 9000).noise(250, 3000);
    return audio;
}

struct PushCase {
    const char* name;
    std::vector<int> chunks; // samples per push
    int frames;              // frames computed over all pushes
    // Samples left over after the last hop: 512 samples make one frame and leave 512 - 384 = 128.
    int pending;
};

// GoogleTest calls this to print a parameter, which gives a readable name in place of raw bytes.
void PrintTo(const PushCase& c, std::ostream* out) {
    *out << c.name;
}

class FeatureHistoryPushes : public testing::TestWithParam<PushCase> {};

// Every computed frame must be the features of the stream at its offset, the newest last, and the
// pending samples the stream's unconsumed tail, however the stream was cut into pushes.
TEST_P(FeatureHistoryPushes, KeepNewestFramesAndTheUnconsumedTail) {
    const PushCase& c = GetParam();
    const int total = std::accumulate(c.chunks.begin(), c.chunks.end(), 0);
    const voice_test::SyntheticAudio audio = varied_stream(total);
    const std::vector<uint8_t> bytes = audio.bytes();

    FeatureHistory history;
    int offset = 0;
    for (int chunk : c.chunks) {
        // Chunks and offset count samples, while push_samples takes bytes, hence the factor 2.
        history.push_samples(bytes.data() + 2 * offset, 2 * chunk);
        offset += chunk;
    }

    EXPECT_EQ(history.pending_count(), c.pending);
    const int consumed = c.frames * voice::kFrameHop;
    // Checks the case's own figures before they are used to index the stream.
    ASSERT_EQ(consumed + c.pending, total);
    for (int i = 0; i < c.pending; ++i)
        ASSERT_EQ(history.pending()[i], audio.samples()[consumed + i]) << i;

    const int kept = std::min(c.frames, FeatureHistory::kFrameCount);
    for (int k = 0; k < FeatureHistory::kFrameCount; ++k) {
        // With 11 frames computed, the last slot holds frame 10, taken from sample 3840, and the
        // slots before the newest 11 must still be zero.
        const int slot = FeatureHistory::kFrameCount - 1 - k; // k-th newest
        const FeatureFrame expected =
            k < kept ? voice::band_features(audio.samples().data() +
                                            (c.frames - 1 - k) * voice::kFrameHop)
                     : FeatureFrame{};
        ASSERT_EQ(history.frames()[slot], expected) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureHistoryPushes,
    testing::Values(PushCase{"short_of_a_frame", {511}, 0, 511},
                    PushCase{"one_more_sample_completes_it", {511, 1}, 1, 128},
                    PushCase{"one_200ms_buffer", {4410}, 11, 186},
                    PushCase{"two_200ms_buffers", {4410, 4410}, 22, 372},
                    PushCase{"ten_200ms_buffers",
                             {4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410},
                             114,
                             324},
                    PushCase{"many_small_pushes", std::vector<int>(40, 100), 10, 160},
                    // More frames than the history holds in one push: only the newest are kept.
                    PushCase{"six_hundred_frames_at_once", {600 * 384 + 128}, 600, 128},
                    PushCase{"overflow_after_a_partial_history", {4410, 520 * 384}, 531, 186}),
    [](const testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

TEST(FeatureHistory, IgnoresEmptyAndNullPushes) {
    FeatureHistory history;
    const std::vector<uint8_t> bytes(100, 1);
    history.push_samples(nullptr, 100);
    history.push_samples(bytes.data(), 0);
    history.push_samples(bytes.data(), -4);
    EXPECT_EQ(history.pending_count(), 0);
    // A capacity of 0 shows that the ignored pushes did not even allocate the array.
    EXPECT_EQ(history.capacity(), 0);
}

TEST(FeatureHistory, PendingArrayGrowsToTheLargestNeedAndNoFurther) {
    const std::vector<uint8_t> bytes = varied_stream(4 * 4410).bytes();
    FeatureHistory history;
    history.push_samples(bytes.data(), 2 * 4410);
    EXPECT_EQ(history.capacity(), 4410);
    history.push_samples(bytes.data() + 2 * 4410, 2 * 4410); // 186 pending + 4410
    EXPECT_EQ(history.capacity(), 4596);
    // After two pushes 372 samples are pending, and 372 + 4000 = 4372 still fits in 4596.
    history.push_samples(bytes.data() + 4 * 4410, 2 * 4000);
    EXPECT_EQ(history.capacity(), 4596);
}

TEST(FeatureHistory, ClearZeroesFramesAndPendingButKeepsTheArray) {
    const std::vector<uint8_t> bytes = varied_stream(4410).bytes();
    FeatureHistory history;
    history.push_samples(bytes.data(), 2 * 4410);
    history.clear();
    EXPECT_EQ(history.pending_count(), 0);
    EXPECT_EQ(history.capacity(), 4410);
    for (const FeatureFrame& f : history.frames())
        ASSERT_EQ(f, FeatureFrame{});
    // Goes up to the capacity, not the pending count, which is 0 by now, so that old audio left in
    // the array would be noticed.
    for (int i = 0; i < history.capacity(); ++i)
        ASSERT_EQ(history.pending()[i], 0);
}

} // namespace

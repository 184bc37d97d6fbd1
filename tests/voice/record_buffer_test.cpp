/*
 * Checks the two stages that sit behind a recorder: one that stores audio up to a set length and
 * one that counts the seconds passing through. A ListSource stands in for the recorder and pushes
 * blocks with feed_consumer, which run through the linked stages before the call returns, so no
 * test has to wait. Links are undone before the objects go out of scope.
 */
#include "voice/duration_meter.h"
#include "voice/record_buffer.h"

#include "tests/voice/pcm_test_nodes.h"

#include <gtest/gtest.h>

namespace {

using voice::PcmBuffer;
using voice_test::bytes_of;
using voice_test::CollectingConsumer;
using voice_test::counting_buffer;
using voice_test::ListSource;

constexpr int kBlock = 8820; // 200 ms of 22,050 Hz mono 16-bit

// A recorder stand-in pushing into a record buffer.
struct Recording : ::testing::Test {
    ListSource recorder;
    voice::RecordBuffer buffer;
    Recording() {
        buffer.set_length(2.2);
        recorder.set_consumer(&buffer);
    }
    // Runs before the members are destroyed, so the recorder lets go of the buffer while both
    // still exist.
    ~Recording() override { recorder.set_consumer(nullptr); }
    // Block i begins with byte i, so the first byte at a block boundary tells which block landed
    // there. Numbering starts at 0 again on each call.
    void push_blocks(int count) {
        for (int i = 0; i < count; ++i)
            recorder.feed_consumer(counting_buffer(kBlock, static_cast<uint8_t>(i)));
    }
};

// 11 blocks of 8,820 bytes are 97,020 bytes, which at 44,100 bytes a second is exactly 2.2 s.
TEST_F(Recording, ElevenBlocksFillTwoPointTwoSecondsAndMoreIsDropped) {
    push_blocks(11);
    EXPECT_DOUBLE_EQ(buffer.seconds(), 2.2);
    push_blocks(1);
    EXPECT_DOUBLE_EQ(buffer.seconds(), 2.2);
    // Asking for more than is held gives all there is and leaves the buffer empty.
    const PcmBuffer all = buffer.take(10.0);
    EXPECT_EQ(all.size(), 97020);
    EXPECT_EQ(all.format(), voice::kVoiceFormat);
    // The recording is the first eleven blocks in order; the twelfth is not in it.
    EXPECT_EQ(all.data.data()[0], 0);
    EXPECT_EQ(all.data.data()[10 * kBlock], 10);
    EXPECT_EQ(buffer.seconds(), 0.0);
}

TEST_F(Recording, TakingOneSecondLeavesTheRestAtTheFront) {
    push_blocks(11);
    const PcmBuffer first = buffer.take(1.0);
    EXPECT_EQ(first.size(), 44100);
    EXPECT_NEAR(buffer.seconds(), 1.2, 1e-12);
    const PcmBuffer rest = buffer.take(5.0);
    ASSERT_EQ(rest.size(), 97020 - 44100);
    // Byte 44,100 of the recording is byte 44,100 - 5 * 8,820 = 0 of block 5.
    EXPECT_EQ(rest.data.data()[0], 5);
    EXPECT_TRUE(buffer.take(1.0).is_empty());
}

TEST_F(Recording, SettingTheLengthEmptiesTheBuffer) {
    push_blocks(3);
    // The same length as before still empties the buffer, so the call also serves to begin a new
    // recording.
    buffer.set_length(2.2);
    EXPECT_EQ(buffer.seconds(), 0.0);
    push_blocks(1);
    EXPECT_DOUBLE_EQ(buffer.seconds(), 0.2);
}

TEST_F(Recording, ANewFormatStartsTheRecordingOver) {
    push_blocks(2);
    const voice::PcmFormat stereo{2, 16, 22050};
    // Eight bytes are two stereo frames of four bytes, hence 2 / 22,050 s. The 0.4 s of mono audio
    // before it is dropped, as one recording holds a single format.
    recorder.feed_consumer(counting_buffer(8, 7, stereo));
    EXPECT_NEAR(buffer.seconds(), 2.0 / 22050, 1e-12);
    const PcmBuffer got = buffer.take(1.0);
    EXPECT_EQ(got.format(), stereo);
    EXPECT_EQ(bytes_of(got), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 13, 14}));
}

// No length has been set here, and a negative request must give an empty buffer too.
TEST(RecordBuffer, EmptyBufferReportsNothing) {
    voice::RecordBuffer buffer;
    EXPECT_EQ(buffer.seconds(), 0.0);
    EXPECT_TRUE(buffer.take(1.0).is_empty());
    EXPECT_TRUE(buffer.get_data(-5).is_empty());
}

TEST(DurationMeter, CountsSecondsAndPassesAudioUnchanged) {
    ListSource recorder;
    voice::DurationMeter meter;
    CollectingConsumer next;
    recorder.set_consumer(&meter);
    meter.set_consumer(&next);
    for (int i = 0; i < 10; ++i)
        recorder.feed_consumer(counting_buffer(kBlock, static_cast<uint8_t>(i)));
    recorder.feed_consumer(PcmBuffer()); // no rate: not counted
    EXPECT_DOUBLE_EQ(meter.seconds(), 2.0);
    // Ten blocks and the empty buffer: the meter passes the empty one on even though it adds no
    // time.
    ASSERT_EQ(next.count(), 11);
    EXPECT_EQ(bytes_of(next.received()[3]), bytes_of(counting_buffer(kBlock, 3)));
    meter.reset();
    EXPECT_EQ(meter.seconds(), 0.0);
    meter.set_consumer(nullptr);
    recorder.set_consumer(nullptr);
}

TEST(DurationMeter, FeedsARecordBufferAsTheUtteranceChainDoes) {
    ListSource recorder;
    voice::DurationMeter meter;
    voice::RecordBuffer record;
    record.set_length(2.2);
    recorder.set_consumer(&meter);
    meter.set_consumer(&record);
    for (int i = 0; i < 15; ++i) // 3 s: the meter keeps counting, the buffer keeps 2.2 s
        recorder.feed_consumer(counting_buffer(kBlock));
    EXPECT_DOUBLE_EQ(meter.seconds(), 3.0);
    EXPECT_DOUBLE_EQ(record.seconds(), 2.2);
    meter.set_consumer(nullptr);
    recorder.set_consumer(nullptr);
}

} // namespace

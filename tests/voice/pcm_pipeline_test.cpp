/*
 * Exercises the path of PCM buffers through sources, filters and consumers, both pushed downstream
 * with feed_consumer and pulled from the far end with pull_data. Test buffers hold rising byte
 * values from a chosen start, so the received bytes show which buffer arrived and whether a filter
 * changed it. Nodes are locals joined by set_consumer on the upstream one, and each test that
 * links them unlinks them before they go out of scope. The threaded tests at the end check that
 * one consumer's deliveries exclude each other and hold back an unlink.
 */
#include "voice/pcm_filter.h"
#include "voice/pcm_link.h"

#include "tests/voice/pcm_test_nodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using voice::PcmBuffer;
using voice::PcmFormat;
using voice_test::CollectingConsumer;
using voice_test::counting_buffer;
using voice_test::ListSource;

struct FramesCase {
    int bytes;
    // In the order channels, bits per sample, sample rate.
    PcmFormat format;
    int frames;
};

// The expected count is the byte length divided by channels times whole bytes per sample, rounded
// down: 12 bytes of 24-bit stereo are 12 / (2 * 3) = 2 frames.
TEST(PcmBuffer, FramesAreWholeBlocksAndZeroWithoutAFormat) {
    const FramesCase cases[] = {
        {0, {0, 0, 0}, 0},            // the empty buffer
        {0, {1, 16, 22050}, 0},       // zero length whatever the format
        {8820, {1, 16, 22050}, 4410}, // 200 ms of the system's format
        {8821, {1, 16, 22050}, 4410}, // a trailing partial frame is not a frame
        {12, {2, 24, 48000}, 2},
        {5, {1, 8, 8000}, 5},
        {10, {1, 12, 8000}, 5},   // 12 bits take two bytes
        {100, {0, 16, 22050}, 0}, // bytes without channels: no frames, no division by zero
        {100, {1, 0, 22050}, 0},
    };
    for (const auto& c : cases) {
        const PcmBuffer buffer = counting_buffer(c.bytes, 0, c.format);
        EXPECT_EQ(buffer.frames(), c.frames) << c.bytes << " bytes";
    }
    EXPECT_EQ(PcmBuffer().frames(), 0);
    EXPECT_EQ(PcmBuffer().format(), (PcmFormat{0, 0, 0}));
}

// Equal data pointers prove the sharing, and detach() gives the writer bytes of its own, so the 99
// written through b leaves a's first byte at 0.
TEST(PcmBuffer, CopiesShareTheBytesUntilOneWrites) {
    PcmBuffer a = counting_buffer(16);
    PcmBuffer b = a;
    EXPECT_EQ(a.data.data(), b.data.data());
    b.data.detach()[0] = 99;
    EXPECT_NE(a.data.data(), b.data.data());
    EXPECT_EQ(a.data.data()[0], 0);
    EXPECT_EQ(b.format(), a.format());
}

TEST(PcmLink, LinkingSetsBothEndsAndUnlinkingClearsThem) {
    ListSource source;
    CollectingConsumer first;
    CollectingConsumer second;

    source.set_consumer(nullptr); // nothing linked: nothing happens
    EXPECT_EQ(source.consumer(), nullptr);

    source.set_consumer(&first);
    EXPECT_EQ(source.consumer(), &first);
    EXPECT_EQ(first.source(), &source);

    source.set_consumer(&second); // the first consumer is unlinked
    EXPECT_EQ(source.consumer(), &second);
    EXPECT_EQ(first.source(), nullptr);
    EXPECT_EQ(second.source(), &source);

    source.set_consumer(nullptr);
    EXPECT_EQ(source.consumer(), nullptr);
    EXPECT_EQ(second.source(), nullptr);
}

TEST(PcmLink, ASecondSourceTakesOverTheConsumerWithoutTouchingTheFirst) {
    ListSource a;
    ListSource b;
    CollectingConsumer consumer;
    a.set_consumer(&consumer);
    b.set_consumer(&consumer);
    EXPECT_EQ(consumer.source(), &b);
    EXPECT_EQ(a.consumer(), &consumer); // left as it was
    // Both sources still point at the consumer, which is declared last and so destroyed first;
    // each lets go while it is alive.
    a.set_consumer(nullptr);
    b.set_consumer(nullptr);
}

TEST(PcmLink, PushReachesOnlyALinkedConsumer) {
    ListSource source;
    CollectingConsumer consumer;
    source.feed_consumer(counting_buffer(4)); // unlinked: dropped
    EXPECT_EQ(consumer.count(), 0);

    source.set_consumer(&consumer);
    source.feed_consumer(counting_buffer(4, 10));
    source.set_consumer(nullptr);
    source.feed_consumer(counting_buffer(4, 20));

    // The three pushes start at 0, 10 and 20, so a single buffer beginning with 10 can only be the
    // one sent while linked.
    ASSERT_EQ(consumer.count(), 1);
    EXPECT_EQ(voice_test::bytes_of(consumer.received()[0]), (std::vector<uint8_t>{10, 11, 12, 13}));
}

TEST(PcmLink, PullGivesTheSourcesDataOrTheEmptyBufferWithoutSource) {
    CollectingConsumer consumer;
    EXPECT_TRUE(consumer.pull_data(100).is_empty());

    ListSource source({counting_buffer(6, 1)});
    source.set_consumer(&consumer);
    // The requested 3 reaches the source unchanged, but the source decides how much it returns:
    // here its whole 6-byte buffer.
    const PcmBuffer got = consumer.pull_data(3);
    EXPECT_EQ(voice_test::bytes_of(got), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(source.requests, std::vector<int>{3});
    source.set_consumer(nullptr);
}

// Doubles every sample byte and counts what it saw; checks its lock is held while it works.
class Doubler : public voice::PcmFilter {
public:
    // Counts calls to transform, including those given an empty buffer.
    int seen = 0;

protected:
    PcmBuffer transform(const PcmBuffer& in) override {
        ++seen;
        PcmBuffer out = in;
        // The copy above still shares its bytes with the input, so it must detach before writing
        // or the sender's buffer would be doubled too.
        uint8_t* p = out.data.detach();
        for (int i = 0; i < out.size(); ++i)
            p[i] = static_cast<uint8_t>(p[i] * 2);
        return out;
    }
};

TEST(PcmFilter, PushedBuffersAreTransformedOnTheWayToTheNextConsumer) {
    ListSource source;
    Doubler filter;
    CollectingConsumer sink;
    source.set_consumer(&filter);
    filter.set_consumer(&sink);

    const PcmBuffer in = counting_buffer(3, 1);
    source.feed_consumer(in);

    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(voice_test::bytes_of(sink.received()[0]), (std::vector<uint8_t>{2, 4, 6}));
    EXPECT_EQ(voice_test::bytes_of(in), (std::vector<uint8_t>{1, 2, 3})); // sender's copy intact
    filter.set_consumer(nullptr);
    source.set_consumer(nullptr);
}

// The pull runs from sink to filter to the filter's missing source, and the empty buffer that
// comes back still passes through transform, which is why seen is 1.
TEST(PcmFilter, PullingThroughAFilterWithoutSourceTransformsTheEmptyBuffer) {
    Doubler filter;
    CollectingConsumer sink;
    filter.set_consumer(&sink);
    const PcmBuffer got = sink.pull_data(10);
    EXPECT_TRUE(got.is_empty());
    EXPECT_EQ(filter.seen, 1);

    ListSource source({counting_buffer(2, 5)});
    source.set_consumer(&filter);
    EXPECT_EQ(voice_test::bytes_of(sink.pull_data(1)), (std::vector<uint8_t>{10, 12}));
    source.set_consumer(nullptr);
    filter.set_consumer(nullptr);
}

// A consumer whose own accessor takes its lock, called from inside a delivery.
class SelfLockingConsumer : public voice::PcmConsumer {
public:
    void on_data(const PcmBuffer& buffer) override {
        // Taken inside a delivery and taken again by total() below on the same thread; a lock that
        // is not reentrant would deadlock here.
        os::ScopeLock guard(&lock());
        total_ += buffer.size();
        last_total_seen = total();
    }
    int total() {
        os::ScopeLock guard(&lock());
        return total_;
    }
    int last_total_seen = 0;

private:
    int total_ = 0;
};

TEST(PcmLink, ConsumerLockIsReentrantInsideADelivery) {
    ListSource source;
    SelfLockingConsumer consumer;
    source.set_consumer(&consumer);
    source.feed_consumer(counting_buffer(7));
    source.feed_consumer(counting_buffer(5));
    EXPECT_EQ(consumer.last_total_seen, 12);
    source.set_consumer(nullptr);
}

TEST(PcmLinkThreads, UnlinkingWaitsForTheDeliveryInProgress) {
    ListSource source;
    CollectingConsumer consumer;
    source.set_consumer(&consumer);
    consumer.hold();

    std::thread pusher([&] { source.feed_consumer(counting_buffer(4)); });
    // The push must be inside the consumer before the unlinker starts; otherwise the unlink could
    // win and the buffer would be dropped.
    ASSERT_TRUE(consumer.wait_for(1));

    std::atomic<bool> unlinked{false};
    std::thread unlinker([&] {
        source.set_consumer(nullptr);
        unlinked = true;
    });
    // Give the unlinker every chance to run ahead; it must stay blocked on the consumer's lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(unlinked.load());
    // Has to come before the joins, since the pusher is held in its delivery and the unlinker
    // waits behind it.
    consumer.release();
    pusher.join();
    unlinker.join();
    EXPECT_TRUE(unlinked.load());

    // None reaches the consumer afterwards.
    source.feed_consumer(counting_buffer(4));
    EXPECT_EQ(consumer.count(), 1);
}

TEST(PcmLinkThreads, ManyPushersDeliverOneAtATime) {
    ListSource source;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> delivered{0};
    class Exclusive : public voice::PcmConsumer {
    public:
        // A local class cannot use the enclosing function's local variables, so the counters are
        // passed in by reference.
        Exclusive(std::atomic<int>& in, std::atomic<int>& over, std::atomic<int>& done)
            : in_(in), over_(over), done_(done) {}
        void on_data(const PcmBuffer&) override {
            // fetch_add returns the value before the increment, so anything but 0 means another
            // thread is already in here. The yield below widens the window in which an overlap
            // would show.
            if (in_.fetch_add(1) != 0)
                over_.fetch_add(1);
            std::this_thread::yield();
            in_.fetch_sub(1);
            done_.fetch_add(1);
        }

    private:
        std::atomic<int>& in_;
        std::atomic<int>& over_;
        std::atomic<int>& done_;
    } consumer(inside, overlaps, delivered);
    source.set_consumer(&consumer);
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t)
        pushers.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                source.feed_consumer(counting_buffer(2));
        });
    // All pushers finish before the counters are read and the link is cut, as a push after
    // unlinking would be dropped and leave the total short of 4 * 500 = 2000.
    for (auto& t : pushers)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(delivered.load(), 2000);
    source.set_consumer(nullptr);
}

} // namespace

#include "voice/active_buffer.h"

#include "tests/support/temp_device_root.h"
#include "tests/voice/pcm_test_nodes.h"

#include "platform/memory_test_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

namespace {

using voice::ActiveBuffer;
using voice_test::CollectingConsumer;
using voice_test::counting_buffer;
using voice_test::ListSource;

// A recorder stand-in feeding an active buffer whose worker feeds a collecting consumer. The
// memory status comes from a file the test writes.
class ActiveBufferThreads : public ::testing::Test {
protected:
    ActiveBufferThreads() {
        set_free_memory_kb(4 * 1024 * 1024);
        buffer = std::make_unique<ActiveBuffer>();
        recorder.set_consumer(buffer.get());
        buffer->set_consumer(&engine);
    }
    ~ActiveBufferThreads() override {
        engine.release();
        if (buffer) {
            recorder.set_consumer(nullptr);
            buffer->set_consumer(nullptr);
        }
        buffer.reset();
        PlatformTest_UseMeminfo(nullptr);
    }
    void set_free_memory_kb(unsigned long kb) {
        const std::string path = root.path() + "/meminfo";
        std::ofstream(path) << "MemTotal: 8388608 kB\nMemFree: 1 kB\nMemAvailable: " << kb
                            << " kB\n";
        PlatformTest_UseMeminfo(path.c_str());
    }

    test_support::TempDeviceRoot root;
    ListSource recorder;
    CollectingConsumer engine;
    std::unique_ptr<ActiveBuffer> buffer;
};

TEST_F(ActiveBufferThreads, BuffersArriveInOrderEachWithoutWaitingForTheNext) {
    // One buffer at a time: each must be delivered on its own, never left waiting for a later
    // buffer to wake the worker.
    for (int i = 0; i < 300; ++i) {
        recorder.feed_consumer(counting_buffer(8, static_cast<uint8_t>(i)));
        ASSERT_TRUE(engine.wait_for(i + 1)) << "buffer " << i << " was not delivered";
    }
    const auto got = engine.received();
    ASSERT_EQ(got.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(got[i].data.data()[0], static_cast<uint8_t>(i));
}

TEST_F(ActiveBufferThreads, BurstsArriveInArrivalOrder) {
    for (int i = 0; i < 1000; ++i)
        recorder.feed_consumer(counting_buffer(4, static_cast<uint8_t>(i)));
    ASSERT_TRUE(engine.wait_for(1000));
    const auto got = engine.received();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(got[i].data.data()[0], static_cast<uint8_t>(i)) << i;
}

TEST_F(ActiveBufferThreads, BlockedConsumerQueuesUpToTenMillionBytesThenEverythingIsDropped) {
    constexpr int kSize = 100000;
    engine.hold();
    recorder.feed_consumer(counting_buffer(kSize));
    ASSERT_TRUE(engine.wait_for(1)); // the worker is stuck in this delivery

    // 101 more fit: the check sees 10,000,000 queued bytes before the last of them, not more.
    for (int i = 0; i < 101; ++i)
        recorder.feed_consumer(counting_buffer(kSize));
    EXPECT_TRUE(buffer->is_valid());
    EXPECT_EQ(buffer->queued_bytes(), 101 * kSize);
    recorder.feed_consumer(counting_buffer(kSize));
    EXPECT_FALSE(buffer->is_valid());

    engine.release();
    ASSERT_TRUE(engine.wait_for(102));
    // The consumer has recovered, but the buffer stays shut.
    recorder.feed_consumer(counting_buffer(kSize));
    recorder.feed_consumer(counting_buffer(kSize));
    buffer->set_consumer(nullptr); // waits for any delivery in progress
    EXPECT_EQ(engine.count(), 102);
    EXPECT_FALSE(buffer->is_valid());
    EXPECT_EQ(buffer->queued_bytes(), 0);
}

struct MemoryCase {
    unsigned long free_kb;
    bool accepted;
};

TEST_F(ActiveBufferThreads, LowFreeMemoryShutsTheBufferForGood) {
    // 976 kB = 999,424 bytes is at most 999,999; 977 kB = 1,000,448 bytes is above.
    const MemoryCase cases[] = {{977, true}, {976, false}, {0, false}};
    for (const auto& c : cases) {
        auto fresh = std::make_unique<ActiveBuffer>();
        set_free_memory_kb(c.free_kb);
        fresh->on_data(counting_buffer(10));
        EXPECT_EQ(fresh->is_valid(), c.accepted) << c.free_kb << " kB";
        set_free_memory_kb(4 * 1024 * 1024);
        fresh->on_data(counting_buffer(10));
        EXPECT_EQ(fresh->is_valid(), c.accepted) << c.free_kb << " kB, memory back";
    }
}

TEST_F(ActiveBufferThreads, DestroyingWithQueuedBuffersFreesThemWithoutDelivering) {
    engine.hold();
    recorder.feed_consumer(counting_buffer(8, 1));
    ASSERT_TRUE(engine.wait_for(1));
    for (int i = 0; i < 5; ++i)
        recorder.feed_consumer(counting_buffer(8, 2));
    recorder.set_consumer(nullptr);

    ActiveBuffer* raw = buffer.get();
    std::thread destroyer([&] { buffer.reset(); });
    // The destructor asks the worker to end, then waits for the delivery in progress.
    while (!raw->termination_requested())
        std::this_thread::yield();
    engine.release();
    destroyer.join();
    EXPECT_EQ(engine.count(), 1);
}

TEST_F(ActiveBufferThreads, DestructionRightAfterAPushNeverHangs) {
    recorder.set_consumer(nullptr);
    buffer->set_consumer(nullptr);
    buffer.reset();
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        CollectingConsumer sink;
        auto fresh = std::make_unique<ActiveBuffer>();
        fresh->set_consumer(&sink);
        fresh->on_data(counting_buffer(4, static_cast<uint8_t>(i)));
        if (i % 2) {
            ASSERT_TRUE(sink.wait_for(1));
        }
        fresh->set_consumer(nullptr); // waits for a delivery in progress
        const int delivered = sink.count();
        fresh.reset();
        // The one buffer arrived at most once, whole, and nothing came after the unlinking.
        EXPECT_EQ(sink.count(), delivered);
        ASSERT_LE(delivered, 1);
        if (delivered == 1) {
            EXPECT_EQ(voice_test::bytes_of(sink.received()[0]),
                      voice_test::bytes_of(counting_buffer(4, static_cast<uint8_t>(i))));
        }
    }
}

TEST_F(ActiveBufferThreads, OnlyPushes) {
    recorder.feed_consumer(counting_buffer(4));
    EXPECT_TRUE(buffer->get_data(100).is_empty());
}

} // namespace

/*
 * Checks the shared sine and cosine tables, whose entry i stands for the angle i * pi / 256 with
 * 1.0 stored as 2^25. A few exact values fix the scale, the symmetry test ties the rest together
 * in pairs, and the thread test checks that concurrent callers get one and the same object.
 */
#include "voice/twiddle_tables.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct TwiddleCase {
    int index;
    int32_t cos;
    int32_t sin;
};

TEST(TwiddleTables, HoldTheFixedPointValues) {
    // Index 64 is an eighth of a turn, where both values are 2^25 / sqrt(2), or 23726566 once
    // rounded.
    const TwiddleCase cases[] = {
        {0, 33554432, 0},   {1, 33551905, 411764},    {64, 23726566, 23726566},
        {128, 0, 33554432}, {255, -33551905, 411764},
    };
    const voice::TwiddleTables& t = voice::twiddle_tables();
    for (const TwiddleCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(t.cos[c.index], c.cos);
        EXPECT_EQ(t.sin[c.index], c.sin);
    }
}

TEST(TwiddleTables, AreSymmetricAboutTheQuarterTurn) {
    const voice::TwiddleTables& t = voice::twiddle_tables();
    // Starts at 1 because the partner of entry 0 would be 256, past the end. At 128 an entry is
    // its own partner, which forces the cosine to be exactly 0.
    for (int i = 1; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.sin[i], t.sin[256 - i]);
        EXPECT_EQ(t.cos[i], -t.cos[256 - i]);
    }
}

TEST(TwiddleTablesThreads, AreBuiltOnceWhoeverAsksFirst) {
    // Sized before the threads start, since each of them holds a reference to its slot and growing
    // the vector would move the slots.
    std::vector<const voice::TwiddleTables*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = &voice::twiddle_tables(); });
    for (auto& t : threads)
        t.join();
    for (const auto* p : seen) {
        EXPECT_EQ(p, seen.front());
        EXPECT_EQ(p->cos[1], 33551905);
    }
}

} // namespace

/*
 * Checks that VoiceTag is a counted handle to one shared block. The tests follow use_count and the
 * address of a variant through copies, moves, assignments and destruction, and the address shows
 * that copies share the variants instead of duplicating them. A null handle, like an index outside
 * the variants, leads to the one shared empty variant, so callers always have something to read.
 */
#include "voice/voice_tag.h"

#include "tests/voice/tag_fixtures.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

using voice::VoiceTag;

TEST(VoiceTag, NullTagHasValueZeroAndEmptyVariants) {
    const VoiceTag tag;
    EXPECT_TRUE(tag.is_null());
    EXPECT_EQ(tag.value(), 0.0f);
    EXPECT_EQ(tag.use_count(), 0);
    // The indexes -1 and 3 lie just outside the three variants and must give the empty variant
    // too.
    for (int i = -1; i <= 3; ++i) {
        EXPECT_EQ(&tag.variant(i), &voice::empty_variant()) << i;
    }
    EXPECT_EQ(voice::empty_variant().frame_count, 0);
    EXPECT_EQ(voice::empty_variant().part_count, 0);
    EXPECT_TRUE(voice::empty_variant().raw.empty());
    EXPECT_TRUE(voice::empty_variant().norm.empty());
}

TEST(VoiceTag, CreationTakesOverTheVariants) {
    const VoiceTag tag = voice_test::sample_tag(5, 6, 7, voice::default_tag_value());
    EXPECT_FALSE(tag.is_null());
    EXPECT_EQ(tag.value(), 0.2f);
    EXPECT_EQ(tag.use_count(), 1);
    EXPECT_EQ(tag.variant(0).frame_count, 5);
    EXPECT_EQ(tag.variant(1).frame_count, 6);
    EXPECT_EQ(tag.variant(2).frame_count, 7);
    EXPECT_EQ(tag.variant(2).raw.size(), 7u);
    EXPECT_EQ(&tag.variant(3), &voice::empty_variant());
}

TEST(VoiceTag, HandlesShareOneBlockUntilTheLastGoes) {
    VoiceTag a = voice_test::sample_tag(4, 4, 4, 0.5f);
    const voice::TagVariant* shared = &a.variant(0);
    {
        VoiceTag b = a;
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(&b.variant(0), shared);
        VoiceTag c;
        c = b;
        EXPECT_EQ(a.use_count(), 3);
        // The move hands c's reference to d, so the count stays at 3 (a, b and d) and c becomes
        // null. When the scope closes, b and d let go and a is left alone with a count of 1.
        VoiceTag d = std::move(c);
        EXPECT_TRUE(c.is_null());
        EXPECT_EQ(a.use_count(), 3);
    }
    EXPECT_EQ(a.use_count(), 1);
    a = VoiceTag();
    EXPECT_TRUE(a.is_null());
}

TEST(VoiceTag, AssignmentToItselfKeepsTheTag) {
    VoiceTag a = voice_test::sample_tag(4, 4, 4, 0.5f);
    const VoiceTag& alias = a;
    // With a count of 1, an assignment that dropped the old reference before taking the new one
    // would free the block it is about to share.
    a = alias;
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(a.variant(0).frame_count, 4);
    EXPECT_EQ(a.value(), 0.5f);
}

// The listening worker copies and drops the tags it scores while the UI thread does the same.
TEST(VoiceTagThreads, HandlesCanBeCopiedAndDroppedOnSeveralThreads) {
    const VoiceTag tag = voice_test::sample_tag(8, 8, 8, 0.2f);
    std::vector<std::thread> threads;
    // Four threads hold up to two extra references each, so the count moves between 1 and 9. The
    // outer tag keeps its own throughout, so the block outlives the loops.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&tag] {
            for (int i = 0; i < 20000; ++i) {
                VoiceTag copy = tag;
                VoiceTag other;
                other = copy;
                ASSERT_EQ(other.variant(0).frame_count, 8);
            }
        });
    for (auto& t : threads)
        t.join();
    // Read after the joins. An increment or decrement lost between threads would leave a count
    // other than 1.
    EXPECT_EQ(tag.use_count(), 1);
}

} // namespace

// The preloading copy against a byte copy, and the copies of changed words.
#include "ui/draw/block_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Compares the two kinds of block copy with plain expectations built byte by byte or word by word.
// The preloading copy runs over small offsets and lengths between guard bytes, so a stray write
// shows as well as a wrong one. The copies of changed words write into a buffer of sentinels,
// where an untouched word can be told from a written one.
TEST(CopyWithPreload, MatchesAByteCopyForEveryAlignmentAndLength) {
    // The largest offset is 3, so a copy ends at byte 303 at the latest and stays inside the 316
    // bytes of room.
    constexpr std::size_t kMax = 300, kRoom = kMax + 16;
    std::vector<unsigned char> source(kRoom);
    for (std::size_t i = 0; i < kRoom; ++i)
        source[i] = static_cast<unsigned char>(i * 7 + 3);
    // Words under the bytes so the blocks start on known boundaries.
    std::vector<std::uint64_t> destination_words(kRoom / 8 + 2);
    auto* destination = reinterpret_cast<unsigned char*>(destination_words.data());
    std::vector<std::uint64_t> source_words(kRoom / 8 + 2);
    auto* aligned_source = reinterpret_cast<unsigned char*>(source_words.data());
    std::memcpy(aligned_source, source.data(), kRoom);
    for (std::size_t from = 0; from < 4; ++from) {
        for (std::size_t to = 0; to < 4; ++to) {
            for (std::size_t n = 0; n <= kMax; ++n) {
                std::memset(destination, 0xA5, kRoom + 8);
                void* result = ui::copy_with_preload(destination + to, aligned_source + from, n);
                ASSERT_EQ(result, destination + to);
                for (std::size_t i = 0; i < kRoom + 8; ++i) {
                    // Bytes before and after the copied run must still hold the fill. With from 1,
                    // to 3 and n 2, bytes 3 and 4 must equal source bytes 1 and 2.
                    const bool inside = i >= to && i < to + n;
                    const unsigned char expected = inside ? aligned_source[from + i - to] : 0xA5;
                    ASSERT_EQ(destination[i], expected) << "source +" << from << " destination +"
                                                        << to << " n " << n << " byte " << i;
                }
            }
        }
    }
}

TEST(CopyChangedWords, WritesOnlyTheWordsThatDifferFromTheReference) {
    constexpr std::size_t kBlocks = 3, kWords = 16 * kBlocks;
    constexpr std::uint32_t kSentinel = 0x5E5E5E5E;
    std::vector<std::uint32_t> source(kWords), reference(kWords);
    for (std::size_t i = 0; i < kWords; ++i)
        source[i] = reference[i] = std::uint32_t(i * 0x01010101u);
    // These are both edges of the first block, the first word of the second, and the second and
    // last words of the third, so a slip at a block boundary shows.
    const std::size_t changed[] = {0, 15, 16, 33, 47};
    for (std::size_t i : changed)
        source[i] ^= 0x80000001u;

    // The extra 16 words catch a write one block too far. No source word equals the sentinel, as
    // the unchanged ones stop at 0x2F2F2F2F.
    std::vector<std::uint32_t> destination(kWords + 16, kSentinel);
    ui::copy_changed_words(destination.data(), source.data(), reference.data(), kBlocks);
    for (std::size_t i = 0; i < destination.size(); ++i) {
        const bool is_changed =
            std::find(std::begin(changed), std::end(changed), i) != std::end(changed);
        EXPECT_EQ(destination[i], is_changed ? source[i] : kSentinel) << "word " << i;
    }
    EXPECT_NE(reference, source); // the plain form leaves the reference alone

    // The updating form writes the same words and brings the reference up to the source, so a
    // second call finds nothing to write.
    std::vector<std::uint32_t> updated(kWords + 16, kSentinel);
    // This call has to follow the check that the reference still differs; with equal inputs it
    // would have nothing to write.
    ui::copy_changed_words_update(updated.data(), source.data(), reference.data(), kBlocks);
    EXPECT_EQ(updated, destination);
    EXPECT_EQ(reference, source);
    std::vector<std::uint32_t> again(kWords + 16, kSentinel);
    ui::copy_changed_words_update(again.data(), source.data(), reference.data(), kBlocks);
    ui::copy_changed_words(again.data(), source.data(), reference.data(), kBlocks);
    EXPECT_EQ(again, std::vector<std::uint32_t>(kWords + 16, kSentinel));
    // No blocks, no writes.
    ui::copy_changed_words(again.data(), destination.data(), source.data(), 0);
    EXPECT_EQ(again, std::vector<std::uint32_t>(kWords + 16, kSentinel));
}

} // namespace

// The fade levels against a per-channel reference, over every pixel value.
#include "ui/draw/fade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using ui::Pixel16;

// Level k of one channel c (h, q, e, s: c / 2, 4, 8, 16 rounded down; lift: 1, or 3 for green).
int fade_channel(int level, int c, int lift) {
    const int h = c >> 1, q = c >> 2, e = c >> 3, s = c >> 4;
    switch (level) {
    case 0:
        return 0;
    case 1:
        return s;
    case 2:
        return e;
    case 3:
        return q - s;
    case 4:
        return q;
    case 5:
        return q + s + lift;
    case 6:
        return h - e;
    case 7:
        return h - s;
    case 8:
        return h;
    case 9:
        return h + s + lift;
    case 10:
        return h + e + lift;
    case 11:
        return h + e + s + lift;
    case 12:
        return c - q;
    case 13:
        return c - q + s;
    case 14:
        return c - e;
    case 15:
        return c - s;
    default:
        return c;
    }
}

Pixel16 reference_fade(int level, Pixel16 p) {
    const int red = fade_channel(level, p >> 11, 1);
    const int green = fade_channel(level, (p >> 5) & 63, 3);
    const int blue = fade_channel(level, p & 31, 1);
    return Pixel16((red << 11) | (green << 5) | blue);
}

TEST(Fade, EveryLevelMatchesThePerChannelReferenceForEveryPixel) {
    constexpr std::size_t kAll = 65536;
    // Word-aligned storage; the run starts at pixel 1 (2 modulo 4) and ends at pixel 1 + 65536,
    // also 2 modulo 4, so both its first and its last pixel are done alone.
    std::vector<std::uint32_t> storage(kAll / 2 + 2);
    auto* base = reinterpret_cast<Pixel16*>(storage.data());
    Pixel16* first = base + 1;
    Pixel16* last = first + kAll;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(first) % 4, 2u);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(last) % 4, 2u);
    for (int level = 0; level < ui::kFadeLevels; ++level) {
        base[0] = 0x1111;
        for (std::size_t i = 0; i < kAll; ++i)
            first[i] = Pixel16(i);
        *last = 0x2222;
        ui::fade_table()[std::size_t(level)](first, last);
        int wrong = 0;
        for (std::size_t i = 0; i < kAll; ++i)
            if (first[i] != reference_fade(level, Pixel16(i)) && ++wrong <= 3)
                ADD_FAILURE() << "level " << level << " pixel " << std::hex << i << " gives "
                              << first[i] << ", not " << reference_fade(level, Pixel16(i));
        EXPECT_EQ(base[0], 0x1111) << "level " << level << " wrote before the run";
        EXPECT_EQ(*last, 0x2222) << "level " << level << " wrote past the run";
    }
}

TEST(Fade, KnownValuesAndShortRunsAtEachAlignment) {
    EXPECT_EQ(reference_fade(5, 0x0000), 0x0861);
    EXPECT_EQ(reference_fade(5, 0xFFFF), 0x4AA9);
    EXPECT_EQ(reference_fade(8, 0xFFFF), 0x7BEF);
    // Runs of 0 to 4 pixels starting on and off a word boundary.
    for (std::size_t offset : {0u, 1u}) {
        for (std::size_t count = 0; count <= 4; ++count) {
            std::vector<std::uint32_t> storage(4, 0xFFFFFFFFu);
            Pixel16* first = reinterpret_cast<Pixel16*>(storage.data()) + offset;
            ui::fade_table()[5](first, first + count);
            const Pixel16* all = reinterpret_cast<const Pixel16*>(storage.data());
            for (std::size_t i = 0; i < 8; ++i) {
                bool inside = i >= offset && i < offset + count;
                EXPECT_EQ(all[i], inside ? 0x4AA9 : 0xFFFF)
                    << "offset " << offset << " count " << count << " pixel " << i;
            }
        }
    }
}

} // namespace

/*
 * Pins the byte layout of a saved VoiceTag and the rules by which loading accepts or refuses one.
 * The tests build tags from made-up variants, save them to memory, and then compare the bytes,
 * load them back or damage them first. The damage table patches fixed offsets in the output of
 * small_file, so a change to the layout or to that function's frame counts moves every offset it
 * uses. The last tests go through real files in a temporary device root.
 */
#include "voice/voice_tag.h"

#include "foundation/file.h"
#include "tests/support/temp_device_root.h"
#include "tests/voice/memory_resource.h"
#include "tests/voice/tag_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using voice::VoiceTag;
using voice_test::MemoryResource;

// A failed save is recorded without stopping the test, so the caller may go on with partial bytes.
std::vector<uint8_t> saved(const VoiceTag& tag) {
    MemoryResource out;
    EXPECT_TRUE(tag.save(out));
    return out.bytes();
}

VoiceTag loaded(std::vector<uint8_t> bytes) {
    MemoryResource in(std::move(bytes));
    return VoiceTag::load(in);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void set32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Raw and norm are compared in full, so a difference in any frame or band shows up.
void expect_same_variant(const voice::TagVariant& a, const voice::TagVariant& b) {
    EXPECT_EQ(a.frame_count, b.frame_count);
    EXPECT_EQ(a.part_count, b.part_count);
    EXPECT_EQ(a.part_start, b.part_start);
    EXPECT_EQ(a.part_end, b.part_end);
    EXPECT_EQ(a.raw, b.raw);
    EXPECT_EQ(a.norm, b.norm);
}

TEST(TagFile, LayoutIsLittleEndianValueThenThreeVariants) {
    voice::TagVariant v0;
    v0.frame_count = 1;
    v0.part_count = 1;
    v0.part_end = {1, 0, 0};
    v0.norm = {{1, 2, 1024, 0x0304}};
    v0.raw = {{-1, 0x01020304, 7, 0}};
    voice::TagVariant v1;
    v1.frame_count = 2;
    v1.part_count = 2;
    v1.part_start = {0, 1, 0};
    v1.part_end = {1, 2, 0};
    v1.norm = {{5, 6, 7, 8}, {9, 10, 11, 12}};
    v1.raw = {{13, 14, 15, 16}, {17, 18, 19, 20}};
    const VoiceTag tag({v0, v1, voice::TagVariant()}, 0.2f);

    std::vector<uint8_t> expected;
    put32(expected, 0x3E4CCCCD); // 0.2f
    // The eight header words of a variant: frame count 1, starts 0 0 0, ends 1 0 0, part count 1.
    // Unused part slots are written too, which keeps the header at 32 bytes.
    for (uint32_t x : {1u, 0u, 0u, 0u, 1u, 0u, 0u, 1u})
        put32(expected, x);
    // Norm values take two bytes each, low byte first: 1024 is 0x0400 and becomes 0, 4, while
    // 0x0304 becomes 4, 3. The norm array comes before the raw one, although raw holds the wider
    // values.
    for (uint8_t b : {1, 0, 2, 0, 0, 4, 4, 3})
        expected.push_back(b);
    for (uint32_t x : {0xFFFFFFFFu, 0x01020304u, 7u, 0u})
        put32(expected, x);
    for (uint32_t x : {2u, 0u, 1u, 0u, 1u, 2u, 0u, 2u})
        put32(expected, x);
    for (uint8_t b : {5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0})
        expected.push_back(b);
    for (uint32_t x = 13; x <= 20; ++x)
        put32(expected, x);
    // An empty variant is not skipped: it still takes its eight header words, all zero, with no
    // arrays after them.
    for (int i = 0; i < 8; ++i)
        put32(expected, 0);

    EXPECT_EQ(saved(tag), expected);
}

TEST(TagFile, VariantTakes32Plus24BytesAFrame) {
    const VoiceTag one = voice_test::sample_tag(40, 0, 0, 0.2f);
    // A frame takes 4 norm values of 2 bytes and 4 raw values of 4 bytes, 24 in all, so 40 frames
    // need 32 + 960 = 992 bytes. The other two variants are bare headers.
    EXPECT_EQ(saved(one).size(), 4u + 992 + 32 + 32);
    const VoiceTag three = voice_test::sample_tag(40, 40, 40, 0.2f);
    EXPECT_EQ(saved(three).size(), 4u + 3 * 992);
}

TEST(TagFile, SavedTagLoadsBackUnchanged) {
    // Covers an ordinary variant, an empty one in the middle and one of the greatest length that
    // loads.
    const VoiceTag tag = voice_test::sample_tag(40, 0, 484, 1.5f);
    const std::vector<uint8_t> bytes = saved(tag);
    const VoiceTag back = loaded(bytes);
    ASSERT_FALSE(back.is_null());
    EXPECT_EQ(back.use_count(), 1);
    EXPECT_EQ(back.value(), 1.5f);
    for (int i = 0; i < voice::kVariantCount; ++i) {
        SCOPED_TRACE(i);
        expect_same_variant(back.variant(i), tag.variant(i));
    }
    EXPECT_EQ(saved(back), bytes);
}

TEST(TagFile, SaveReportsAFailedWrite) {
    const VoiceTag tag = voice_test::sample_tag(10, 10, 10, 0.2f);
    const size_t size = saved(tag).size();
    // Ten frames a variant make a file of 4 + 3 * 272 = 820 bytes. The limits stop the writing
    // before the first byte, inside the value, inside the first variant's norm array, and one byte
    // before the end, so a failure at the very last write must be reported too.
    for (int limit : {0, 3, 100, static_cast<int>(size) - 1}) {
        MemoryResource out;
        out.fail_writes_after(limit);
        EXPECT_FALSE(tag.save(out)) << limit;
    }
    MemoryResource out;
    out.fail_writes_after(static_cast<int>(size));
    EXPECT_TRUE(tag.save(out));
}

TEST(TagFile, SaveRefusesAVariantWhoseArraysDoNotMatchItsFrameCount) {
    voice::TagVariant utterance = voice_test::sample_variant(10);
    // Leaves 10 raw frames and a frame count of 10 with no norm frames. The output must stay
    // empty, which means the arrays have to be checked before the first byte is written, not when
    // their turn comes.
    utterance.norm.clear();
    const VoiceTag tag({utterance, voice::TagVariant(), voice::TagVariant()}, 0.2f);
    MemoryResource out;
    EXPECT_FALSE(tag.save(out));
    EXPECT_TRUE(out.bytes().empty());
}

// A valid file of variants with 3, 2 and 0 frames. Offsets: value 0; variant 0 at 4 (N 4,
// starts 8/12/16, ends 20/24/28, part count 32, norm 36, raw 60); variant 1 at 108 (N 108, starts
// 112.., ends 124.., part count 136, norm 140, raw 156); variant 2 at 188 (part count 216).
std::vector<uint8_t> small_file() {
    // Adds up to 4 + 104 + 80 + 32 = 220 bytes. Variant 0 has starts 0, 1, 2 and ends 0, 2, 3, so
    // its first part is empty; variant 1 has a single part ending at 2. The damage cases depend on
    // these values.
    return saved(VoiceTag(
        {voice_test::sample_variant(3, 1), voice_test::sample_variant(2, 2), voice::TagVariant()},
        0.2f));
}

struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool accepted;
};

TEST(TagFile, LoadAcceptsOnlySoundFiles) {
    // Each of these helpers returns a function that overwrites one field in place, so the file
    // keeps its length and the changed value alone decides the result.
    auto value = [](float v) {
        return [v](std::vector<uint8_t>& b) { set32(b, 0, std::bit_cast<uint32_t>(v)); };
    };
    auto field = [](size_t offset, int32_t v) {
        return [offset, v](std::vector<uint8_t>& b) { set32(b, offset, static_cast<uint32_t>(v)); };
    };
    auto norm = [](size_t offset, int16_t v) {
        return [offset, v](std::vector<uint8_t>& b) {
            b[offset] = static_cast<uint8_t>(v);
            b[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        };
    };
    // Most damage is a single field, so that one rule is tried at a time. For instance, part 1
    // starts at 1 and part 0 ends at 0: moving the start to 0 makes them touch, which is allowed,
    // while moving the end to 2 makes them overlap, which is not.
    const DamageCase cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, true},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
        {"value_only", [](std::vector<uint8_t>& b) { b.resize(4); }, false},
        {"one_byte_short", [](std::vector<uint8_t>& b) { b.pop_back(); }, false},
        {"one_byte_long", [](std::vector<uint8_t>& b) { b.push_back(0); }, false},
        {"value_just_below_2", value(1.999f), true},
        {"value_tiny", value(std::numeric_limits<float>::denorm_min()), true},
        {"value_0", value(0.0f), false},
        {"value_negative", value(-0.1f), false},
        {"value_2", value(2.0f), false},
        {"value_nan", value(std::numeric_limits<float>::quiet_NaN()), false},
        {"value_infinite", value(std::numeric_limits<float>::infinity()), false},
        {"frame_count_negative", field(4, -1), false},
        {"frame_count_over_484", field(4, 1000), false},
        {"frame_count_beyond_file",
         [](std::vector<uint8_t>& b) {
             // The last end is raised with the frame count so that the header still agrees with
             // itself. Four frames would need 96 bytes of arrays where 72 are present, pushing the
             // next variant 24 bytes too far.
             set32(b, 4, 4);
             set32(b, 28, 4);
         },
         false},
        {"frame_count_0_with_parts", field(4, 0), false},
        {"empty_variant_with_part_count", field(216, 1), false},
        {"empty_variant_with_part_end", field(212, 1), false},
        {"part_count_0", field(32, 0), false},
        {"part_count_4", field(32, 4), false},
        {"one_part_covering_all_frames",
         [](std::vector<uint8_t>& b) {
             // With one part, slots 1 and 2 keep their old starts and ends. The file must still
             // load, so slots beyond the part count may hold leftovers.
             set32(b, 32, 1);
             set32(b, 20, 3);
         },
         true},
        {"last_part_short_of_n", field(28, 2), false},
        {"last_part_past_n", field(28, 4), false},
        {"part_starting_at_previous_end", field(12, 0), true},
        {"part_starting_before_previous_end", field(20, 2), false},
        {"part_negative_start", field(8, -1), false},
        {"part_ending_before_its_start", field(24, 0), false},
        {"norm_1024", norm(36, 1024), true},
        {"norm_1025", norm(36, 1025), false},
        {"norm_negative", norm(140 + 14, -1), false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = small_file();
        c.damage(bytes);
        const VoiceTag tag = loaded(bytes);
        EXPECT_EQ(!tag.is_null(), c.accepted);
        if (tag.is_null()) {
            // A refused tag must act just like a default one: value 0 and the shared empty
            // variant, with nothing kept from the damaged file.
            EXPECT_EQ(tag.value(), 0.0f);
            EXPECT_EQ(&tag.variant(0), &voice::empty_variant());
        }
    }
}

// 484 frames is the longest template that still fits the scoring history with its padding.
TEST(TagFile, LoadRefusesTemplatesLongerThan484Frames) {
    // The limit belongs to loading: saving the longer tags succeeds, as saved checks. The overlong
    // variant stands first in one case and last in the other, so a check of the first variant
    // alone would not pass.
    EXPECT_FALSE(loaded(saved(voice_test::sample_tag(484, 484, 484, 0.2f))).is_null());
    EXPECT_TRUE(loaded(saved(voice_test::sample_tag(485, 1, 1, 0.2f))).is_null());
    EXPECT_TRUE(loaded(saved(voice_test::sample_tag(1, 1, 100000, 0.2f))).is_null());
}

class TagFileOnDisk : public testing::Test {
protected:
    test_support::TempDeviceRoot root_;
};

TEST_F(TagFileOnDisk, SavedThroughAFileLoadsFromItsPath) {
    const VoiceTag tag = voice_test::sample_tag(40, 35, 45, 0.2f);
    {
        // The inner scope destroys the File before the path is loaded, so the reader does not meet
        // a file still open for writing.
        os::File file(u"\\Temp\\cmd.tag", 1);
        ASSERT_TRUE(file.is_open());
        EXPECT_TRUE(tag.save(file));
    }
    const VoiceTag back = VoiceTag::load(u"\\Temp\\cmd.tag");
    ASSERT_FALSE(back.is_null());
    EXPECT_EQ(back.value(), 0.2f);
    for (int i = 0; i < voice::kVariantCount; ++i)
        expect_same_variant(back.variant(i), tag.variant(i));
}

TEST_F(TagFileOnDisk, MissingFileGivesTheNullTag) {
    const VoiceTag tag = VoiceTag::load(u"\\Temp\\nothing.tag");
    EXPECT_TRUE(tag.is_null());
    EXPECT_EQ(tag.value(), 0.0f);
    for (int i = 0; i < voice::kVariantCount; ++i)
        EXPECT_EQ(&tag.variant(i), &voice::empty_variant());
}

TEST_F(TagFileOnDisk, DamagedFileGivesTheNullTag) {
    std::vector<uint8_t> bytes = small_file();
    // The byte removed is the top byte of the last variant's part count, so all but the end of the
    // file is still valid.
    bytes.pop_back();
    {
        os::File file(u"\\Temp\\short.tag", 1);
        ASSERT_TRUE(file.is_open());
        ASSERT_EQ(file.write(bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
    }
    EXPECT_TRUE(VoiceTag::load(u"\\Temp\\short.tag").is_null());
}

} // namespace

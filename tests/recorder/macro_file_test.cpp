// The macro file: the bytes a recording is saved as, and the damaged files a replay refuses.
#include "recorder/macro_file.h"

#include <gtest/gtest.h>

namespace {

using stepcaster::Macro;
using stepcaster::MacroEvent;

// Compares the macro file's bytes with ones assembled by hand, where u32 writes a number low byte
// first and join strings the pieces together. A file holds the target's length in bytes, a target
// field twice that long, the event count and then the events. Encoding must give exactly these
// bytes and decoding must read them back, while a damaged file must give no macro and a reason.
std::vector<std::uint8_t> u32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Ten bytes of UTF-16 text and ten of padding, as the field is twice the stored length of 10.
const std::vector<std::uint8_t> kToday = {'T', 0, 'o', 0, 'd', 0, 'a', 0, 'y', 0,
                                          0,   0, 0,   0, 0,   0, 0,   0, 0,   0};

TEST(MacroFile, ATapHeldOverTheTodayScreenIsSavedAsSixtyEightBytes) {
    const Macro macro{
        u"Today",
        {MacroEvent::stylus(120, 40, 3), MacroEvent::delay(100), MacroEvent::stylus(120, 40, 1)}};
    // A stylus event is type 1, x, y and flags, 16 bytes; a pause is type 0 and its milliseconds,
    // 8 bytes. With the header that makes 4 + 20 + 4 + 16 + 8 + 16 = 68.
    const std::vector<std::uint8_t> expected =
        join({u32(10), kToday, u32(3), u32(1), u32(120), u32(40), u32(3), u32(0), u32(100), u32(1),
              u32(120), u32(40), u32(1)});
    EXPECT_EQ(expected.size(), 68u);
    EXPECT_EQ(stepcaster::encode_macro(macro), expected);
    const std::optional<Macro> back = stepcaster::decode_macro(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->target, u"Today");
    EXPECT_EQ(back->events, macro.events);
}

// Each case breaks one rule in otherwise plausible bytes. The 522 case carries its full 1044
// bytes, so only the limit of 520 can refuse it. The count 0x20000000 times 8 bytes is 2^32, which
// would wrap to 0 in 32-bit arithmetic and seem to fit.
TEST(MacroFile, DamagedFilesAreRefused) {
    const std::vector<std::uint8_t> tap = join({u32(1), u32(5), u32(6), u32(3)});
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short length", {10, 0}},
        {"odd length", join({u32(3), {0, 0, 0, 0, 0, 0}, u32(0)})},
        {"length over 520", join({u32(522), std::vector<std::uint8_t>(1044), u32(0)})},
        {"target past the end", join({u32(10), {'T', 0}})},
        {"no count", kToday.empty() ? std::vector<std::uint8_t>() : join({u32(10), kToday})},
        {"count past the end", join({u32(0), u32(0x20000000), tap})},
        {"short event", join({u32(0), u32(1), u32(1), u32(5)})},
        {"short pause", join({u32(0), u32(2), tap, u32(0)})},
        {"unknown type", join({u32(0), u32(1), u32(2), u32(0), u32(0), u32(0)})},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a reason left by an earlier one cannot satisfy the check.
        std::string why;
        EXPECT_FALSE(stepcaster::decode_macro(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The longest target and no events at all are a macro still.
    const auto longest =
        stepcaster::decode_macro(join({u32(520), std::vector<std::uint8_t>(1040, 'a'), u32(0)}));
    ASSERT_TRUE(longest);
    // The 520 bytes of text are 260 UTF-16 units. The field has no zero anywhere, so the length
    // alone ends the target.
    EXPECT_EQ(longest->target.size(), 260u);
    EXPECT_TRUE(longest->events.empty());
}

// Each event takes at least eight bytes: a count the rest of the file cannot hold is refused for
// what it is, before any event is read or room is made for them.
TEST(MacroFile, AnEventCountTheFileCannotHoldIsRefusedAsSuch) {
    const std::vector<std::uint8_t> pause = join({u32(0), u32(100)});
    // Three pauses take 24 bytes, so a count of 4, needing at least 32, is the smallest that
    // cannot fit, and 3 fits exactly.
    const std::vector<std::uint8_t> three = join({pause, pause, pause});
    for (std::uint32_t count : {4u, 5u, 0xFFFFFFFFu}) {
        std::string why;
        EXPECT_FALSE(stepcaster::decode_macro(join({u32(0), u32(count), three}), &why)) << count;
        // Naming the count shows that it was refused itself, not an event found missing later.
        EXPECT_NE(why.find("event count"), std::string::npos) << count << ": " << why;
    }
    const auto held = stepcaster::decode_macro(join({u32(0), u32(3), three}));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->events.size(), 3u);
}

} // namespace

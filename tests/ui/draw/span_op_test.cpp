// Pixel rules of the span operators and the source pixel each span operation picks.
#include "ui/draw/span_op.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

namespace {

using ui::Pixel16;

// Checks 16-bit span operators in two ways. The rule tests run single pixels through an operator
// and compare the result with a worked-out value; they also check the table's order and cloning.
// The source tests draw from a row whose pixel values are their own indexes, so the output spells
// out which source pixels were read. Both use the shared operator objects through the common
// ui::SpanOp interface, and the modulating objects below serve the rule tests.
struct RuleCase {
    const char* what;
    const ui::SpanOp* op;
    Pixel16 destination;
    Pixel16 source;
    Pixel16 expected;
};

// Factors are in 256ths, one for each of red, green and blue, so 128 halves a channel and 256
// leaves it unchanged. These objects live at namespace scope because the case table stores their
// addresses and the clone test copies one of them.
ui::SpanOpModulate modulate_half({128, 128, 128});
ui::SpanOpModulate modulate_full({256, 256, 256});
ui::SpanOpModulate modulate_green_only({0, 256, 0});
ui::SpanOpModulateOr modulate_or_half({128, 128, 128});
// Factors outside 0...256 act as the nearest end instead of carrying into the next channel.
ui::SpanOpModulate modulate_beyond({300, -5, 1000});

TEST(SpanOpRules, EachOperatorCombinesOnePixelByItsRule) {
    // Pixels hold 5 bits of red, 6 of green and 5 of blue. A quarter of 0xFFFF is 7, 15, 7, or
    // 0x39E7; adding 0xF000 gives 0x129E7, and the carry out of 16 bits is lost, leaving 0x29E7.
    // Three quarters equals the cut half plus the cut quarter: red is 15 + 7 = 22, not 23. The
    // marker is the lowest green bit, set in 0x0020 and 0x07E0 but clear in 0xFFDF and in the key
    // 0xF81F. The last two rows need the shared factors still at zero.
    const RuleCase cases[] = {
        {"keyed: key colour keeps d", &ui::span_op_keyed(), 0x1234, 0xF81F, 0x1234},
        {"keyed: other s replaces d", &ui::span_op_keyed(), 0x1234, 0x0001, 0x0001},
        {"quarter: key keeps d", &ui::span_op_add_quarter(), 0xFFFF, 0xF81F, 0xFFFF},
        {"quarter: marker copies s", &ui::span_op_add_quarter(), 0xFFFF, 0x0020, 0x0020},
        {"quarter: black adds d/4", &ui::span_op_add_quarter(), 0xFFFF, 0x0000, 0x39E7},
        {"quarter: plain 16-bit sum", &ui::span_op_add_quarter(), 0xFFFF, 0xF000, 0x29E7},
        {"half: black adds d/2", &ui::span_op_add_half(), 0xFFFF, 0x0000, 0x7BEF},
        // d = red 1, green 2, blue 2: its half is red 0, green 1, blue 1.
        {"half: per-channel halves", &ui::span_op_add_half(), 0x0842, 0x0801, 0x0822},
        {"half: key keeps d", &ui::span_op_add_half(), 0x0842, 0xF81F, 0x0842},
        {"three quarters: black", &ui::span_op_add_three_quarters(), 0xFFFF, 0x0000, 0xB5D6},
        {"three quarters: marker", &ui::span_op_add_three_quarters(), 0xFFFF, 0x07E0, 0x07E0},
        {"opaque only: marker copies", &ui::span_op_opaque_only(), 0x1234, 0x0021, 0x0021},
        {"opaque only: unmarked keeps", &ui::span_op_opaque_only(), 0x1234, 0xFFDF, 0x1234},
        {"opaque only: key keeps", &ui::span_op_opaque_only(), 0x1234, 0xF81F, 0x1234},
        {"modulate: half of white", &modulate_half, 0x1234, 0xFFFF, 0x7BEF},
        {"modulate: 256 keeps s", &modulate_full, 0x0000, 0xFFFF, 0xFFFF},
        {"modulate: ignores d", &modulate_full, 0xFFFF, 0x0841, 0x0841},
        {"modulate: one channel", &modulate_green_only, 0x0000, 0xFFFF, 0x07E0},
        {"modulate: clamped factors", &modulate_beyond, 0x0000, 0xFFFF, 0xF81F},
        {"modulate or: d OR mod(s)", &modulate_or_half, 0x8000, 0xFFFF, 0xFBEF},
        {"shared modulate starts at 0", &ui::span_op_modulate(), 0x1234, 0xFFFF, 0x0000},
        {"shared modulate or starts at 0", &ui::span_op_modulate_or(), 0x1234, 0xFFFF, 0x1234},
    };
    for (const RuleCase& c : cases) {
        Pixel16 pixel = c.destination;
        // The end pointer is exclusive, so this range is exactly one pixel.
        c.op->copy(&pixel, &pixel + 1, &c.source);
        EXPECT_EQ(pixel, c.expected) << c.what;
    }
}

TEST(SpanOpRules, TheTableHoldsTheStatelessOperatorsInOrder) {
    // Addresses are compared, so an entry must be the shared object itself and not an equal copy.
    // Code that picks an operator by index depends on this order.
    const auto& table = ui::span_op_table();
    EXPECT_EQ(table[0], &ui::span_op_keyed());
    EXPECT_EQ(table[1], &ui::span_op_add_quarter());
    EXPECT_EQ(table[2], &ui::span_op_add_half());
    EXPECT_EQ(table[3], &ui::span_op_add_three_quarters());
    EXPECT_EQ(table[4], &ui::span_op_opaque_only());
}

// Cloning goes through the base interface, so the casts check that the concrete kind survives. The
// clone must be a separate object, owned by the returned pointer.
TEST(SpanOpRules, ACloneIsTheSameKindWithTheSameFactors) {
    std::unique_ptr<ui::SpanOp> keyed = ui::span_op_keyed().clone();
    ASSERT_TRUE(keyed);
    EXPECT_NE(dynamic_cast<ui::SpanOpKeyed*>(keyed.get()), nullptr);
    EXPECT_NE(keyed.get(), &ui::span_op_keyed());

    std::unique_ptr<ui::SpanOp> copy = modulate_or_half.clone();
    auto* modulate_or = dynamic_cast<ui::SpanOpModulateOr*>(copy.get());
    ASSERT_NE(modulate_or, nullptr);
    EXPECT_EQ(modulate_or->modulation().red, 128);
    EXPECT_EQ(modulate_or->modulation().green, 128);
    EXPECT_EQ(modulate_or->modulation().blue, 128);
}

// A source row whose pixel i is i, drawn with the keyed copy, shows which source pixel each
// destination pixel read.
std::vector<Pixel16> indexes(std::size_t count) {
    std::vector<Pixel16> row(count);
    std::iota(row.begin(), row.end(), Pixel16(0));
    return row;
}

// Lies outside the indexes 0 to 15, so a pixel that was never written cannot pass for one that
// was.
constexpr Pixel16 kUntouched = 0xBEEF;

TEST(SpanOpSources, EachSpanOperationReadsTheSourcePixelsItsRuleNames) {
    const std::vector<Pixel16> row = indexes(16);
    const ui::SpanOp& op = ui::span_op_keyed();
    // Scaled positions are in 1024ths: from 256 in steps of 1536 they run 256, 1792, 3328, 4864,
    // which pick pixels 0, 1, 3, 4. Expanded counts up from its start and shifts each position
    // right, so 3 to 7 with shift 1 read 1, 2, 2, 3, 3. Wrapped returns to the lower bound on
    // reaching the upper one, and does so before the shift: 3, 4, 5, 2, 3, 4 within 2...6 read 1,
    // 2, 2, 1, 1, 2.
    struct Case {
        const char* what;
        std::function<void(Pixel16*)> draw;
        std::vector<Pixel16> expected; // then untouched
    } cases[] = {
        {"copy", [&](Pixel16* d) { op.copy(d, d + 4, row.data() + 3); }, {3, 4, 5, 6}},
        {"scaled by a half",
         [&](Pixel16* d) { op.scaled(d, d + 6, row.data(), 0, 512); },
         {0, 0, 1, 1, 2, 2}},
        {"scaled by one and a half from 0.25",
         [&](Pixel16* d) { op.scaled(d, d + 4, row.data(), 256, 1536); },
         {0, 1, 3, 4}},
        {"expanded, shift 0", [&](Pixel16* d) { op.expanded(d, row.data(), 2, 3, 0); }, {2, 3, 4}},
        {"expanded, shift 1",
         [&](Pixel16* d) { op.expanded(d, row.data(), 3, 5, 1); },
         {1, 2, 2, 3, 3}},
        {"wrapped 5 in 4...7",
         [&](Pixel16* d) { op.wrapped(d, row.data(), 5, 6, 0, 4, 7); },
         {5, 6, 4, 5, 6, 4}},
        {"wrapped, shift 1",
         [&](Pixel16* d) { op.wrapped(d, row.data(), 3, 6, 1, 2, 6); },
         {1, 2, 2, 1, 1, 2}},
        {"empty copy", [&](Pixel16* d) { op.copy(d, d, row.data()); }, {}},
        {"backward copy", [&](Pixel16* d) { op.copy(d + 2, d, row.data()); }, {}},
        {"empty scaled", [&](Pixel16* d) { op.scaled(d, d, row.data(), 0, 1024); }, {}},
        {"empty expanded", [&](Pixel16* d) { op.expanded(d, row.data(), 0, 0, 0); }, {}},
        {"empty wrapped", [&](Pixel16* d) { op.wrapped(d, row.data(), 0, 0, 0, 0, 1); }, {}},
    };
    for (const Case& c : cases) {
        // The longest case writes six pixels, so at least two remain behind it to reveal a write
        // past the end.
        std::vector<Pixel16> destination(8, kUntouched);
        c.draw(destination.data());
        std::vector<Pixel16> expected = c.expected;
        expected.resize(destination.size(), kUntouched);
        EXPECT_EQ(destination, expected) << c.what;
    }
}

TEST(SpanOpSources, AnAllKeySourceLeavesTheDestination) {
    const std::vector<Pixel16> keys(7, ui::kKeyColour);
    const std::vector<Pixel16> before = indexes(7);
    // Starts with a different value in each pixel, so a write or a shift by any of the four
    // operations would show. They run one after another on the same row, since none may change it.
    std::vector<Pixel16> destination = before;
    const ui::SpanOp& op = ui::span_op_keyed();
    op.copy(destination.data(), destination.data() + 7, keys.data());
    op.scaled(destination.data(), destination.data() + 7, keys.data(), 0, 700);
    op.expanded(destination.data(), keys.data(), 0, 7, 0);
    op.wrapped(destination.data(), keys.data(), 0, 7, 0, 0, 3);
    EXPECT_EQ(destination, before);
}

} // namespace

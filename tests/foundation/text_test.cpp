/*
 * Checks the text helpers on strings in memory: insertion into streams and strings, integer
 * parsing, conversion between eight-bit and UTF-16 text, and the replace, case and token
 * functions. Two small streams serve the insertion tests, one that collects its input and one that
 * declares it discards everything; both count the calls to write().
 */
#include "foundation/text.h"
#include "foundation/text_stream.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace liba;

// Collects what is written, to check insertions.
class CaptureStream : public TextOStream {
public:
    void write(const char16_t* begin, const char16_t* end) override {
        text.append(begin, end);
        ++writes;
    }
    void flush() override {}
    std::u16string text;
    int writes = 0;
};

TEST(TextInsertion, EachOperandIsFormattedAndWrittenOnce) {
    CaptureStream out;
    // Five values and four blanks are nine operands and must give nine writes; a sign or digit
    // written apart would raise the count.
    out << true << u" " << false << u" " << 3.5 << u" " << -7 << u" " << "caf\xe9";
    EXPECT_EQ(out.text, u"true false 3.500000 -7 café");
    EXPECT_EQ(out.writes, 9);
}

// A stream that keeps nothing, as the log is while switched off, counting what reaches it.
class DiscardingStream : public TextOStream {
public:
    // The true passed to the base is what makes the inserters skip this stream. Its write() still
    // counts, so a call that slipped through would show.
    DiscardingStream() : TextOStream(true) {}
    void write(const char16_t*, const char16_t*) override { ++writes; }
    void flush() override {}
    int writes = 0;
};

TEST(TextInsertion, AStreamThatDiscardsIsGivenNothingToWrite) {
    DiscardingStream out;
    out << true << u" " << std::u16string(u"text") << 3.5 << -7 << 7L << 7u << "caf\xe9";
    EXPECT_EQ(out.writes, 0);
    EXPECT_TRUE(TextOStreamEmpty().discards());
    EXPECT_FALSE(CaptureStream().discards());
}

TEST(TextInsertion, HugeDoublesAreFormattedWithoutOverflow) {
    CaptureStream out;
    out << std::numeric_limits<double>::max();
    // The largest double is about 1.8e308 and has 309 digits before the point; the point and six
    // decimals add 7.
    EXPECT_EQ(out.text.size(), 309u + 7u);
    EXPECT_EQ(out.text.substr(out.text.size() - 7), u".000000");
    // Rounded to six decimals the value is zero, but the sign stays, as with printf.
    EXPECT_EQ(format_double(-0.0000004), "-0.000000");
}

struct ParseCase {
    const char16_t* text;
    bool ok;
    // Compared only when ok is true, as is stop.
    int value;
    std::size_t stop; // position after the digits
};

class TextParseInt : public testing::TestWithParam<ParseCase> {};

TEST_P(TextParseInt, ParsesSignAndDigitsAndRefusesWhatDoesNotFit) {
    const ParseCase& c = GetParam();
    std::u16string text = c.text;
    // A value that no row expects, so a write on failure cannot go unnoticed.
    int value = 12345;
    const char16_t* end = parse_int(value, text.data(), text.data() + text.size());
    EXPECT_EQ(end != nullptr, c.ok) << "text: " << std::string(text.begin(), text.end());
    if (c.ok) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::size_t(end - text.data()), c.stop);
    } else {
        EXPECT_EQ(value, 12345); // untouched
    }
}

// In " -12ab" the blank, the sign and two digits are consumed, so stop is 4 and "ab" is left over.
// U+00A0 counts as leading white space too. 2147483648 is one too many for an int, while
// -2147483648 just fits.
INSTANTIATE_TEST_SUITE_P(Table, TextParseInt,
                         testing::Values(ParseCase{u" -12ab", true, -12, 4},
                                         ParseCase{u"abc", false, 0, 0},
                                         ParseCase{u"", false, 0, 0}, ParseCase{u"+", false, 0, 0},
                                         ParseCase{u"  \t", false, 0, 0},
                                         ParseCase{u"+42", true, 42, 3},
                                         ParseCase{u"2147483647", true, 2147483647, 10},
                                         ParseCase{u"-2147483648", true, -2147483647 - 1, 11},
                                         ParseCase{u"2147483648", false, 0, 0},
                                         ParseCase{u"99999999999999999999", false, 0, 0},
                                         ParseCase{u"\u00a07", true, 7, 2}));

TEST(TextConversion, WidenZeroExtendsAndNarrowUsesTheAnsiPage) {
    EXPECT_EQ(widen("A\xe9"), u"A\u00e9");
    std::string out = "keep";
    // Empty input is a success and must still clear the old content.
    EXPECT_TRUE(to_narrow(u"", 0, out));
    EXPECT_EQ(out, "");
    // The euro sign U+20AC is byte 80 in the ANSI page, so this is a table conversion and not a
    // cut to the low byte, which would give AC. A character outside the page becomes one '?'.
    EXPECT_TRUE(to_narrow(u"A\u00e9\u20ac", 3, out));
    EXPECT_EQ(out, "A\xe9\x80");
    EXPECT_EQ(narrow(u"x\u4e2dy"), "x?y");
}

TEST(TextHelpers, ReplaceAllNeverRescansAndEmptyPatternChangesNothing) {
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(replace_all(u"aaa", u"a", u"aa"), u"aaaaaa");
    EXPECT_EQ(replace_all(u"a-b-c", u"-", u""), u"abc");
    EXPECT_EQ(replace_all(u"abc", u"", u"x"), u"abc");
    EXPECT_TRUE(starts_with(u"abc", u"ab"));
    EXPECT_FALSE(starts_with(u"ab", u"abc"));
    EXPECT_FALSE(starts_with(u"Abc", u"ab"));
    // The ß stays as it is instead of becoming "SS", so the length does not change.
    EXPECT_EQ(to_upper(u"straße"), u"STRAßE");
    EXPECT_EQ(to_lower(u"ÉCOLE"), u"école");
    std::u16string token;
    std::u16string text = u"first second";
    const char16_t* stop = read_token(token, text.data(), text.data() + text.size());
    EXPECT_EQ(token, u"first");
    EXPECT_EQ(*stop, u' ');
}

// The parenthesised chain yields the left operand itself; if it yielded a copy, the final "!"
// would be lost.
TEST(TextBuilders, ChainAppendsToTheLeftOperand) {
    std::u16string text = u"n=";
    (text << 5 << u" w=" << "x") << std::u16string(u"!");
    EXPECT_EQ(text, u"n=5 w=x!");
    std::string narrow_text;
    narrow_text << "a" << -3;
    EXPECT_EQ(narrow_text, "a-3");
    std::string pair;
    format_pair(3, -4, pair);
    EXPECT_EQ(pair, "3 -4");
}

} // namespace

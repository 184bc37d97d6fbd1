// UTF-8 conversion of UTF-16 text: the classic forms, code units encoded one by one, and the
// decoder's stop at the first sequence it cannot take.
#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const liba::ByteBuffer& buffer) {
    return Bytes(buffer.data(), buffer.data() + buffer.size());
}

// Takes a vector so that tests can pass a braced list of bytes.
std::u16string decode(const Bytes& bytes) {
    return liba::from_utf8(bytes.data(), int(bytes.size()));
}

TEST(Utf8, LengthAndEncodingFollowTheClassicSixByteForms) {
    struct Case {
        std::uint32_t code_point;
        Bytes bytes;
    };
    // The length grows at 80, 800, 10000, 200000 and 4000000 hex, and the rows hold the values on
    // both sides of each step. For E9 the top bits 11 go into the lead byte, C3, and the low six
    // bits 101001 into the continuation, A9.
    const Case cases[] = {
        {0x00, {0x00}},
        {0x41, {0x41}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0xD83D, {0xED, 0xA0, 0xBD}},
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x233B4, {0xF0, 0xA3, 0x8E, 0xB4}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x4000000, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
        {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_point);
        EXPECT_EQ(liba::utf8_length(c.code_point), int(c.bytes.size()));
        // Six bytes hold the longest form. The encoder returns how many it wrote, and only those
        // are compared.
        std::uint8_t out[6] = {};
        const int n = liba::utf8_encode_char(c.code_point, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes);
    }
    // The six-byte form carries 31 bits, so a value with the top bit set has no encoding. The
    // length is 0, and the prefilled buffer shows that nothing was written.
    for (std::uint32_t top_bit_set : {0x80000000u, 0xFFFFFFFFu}) {
        std::uint8_t out[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(liba::utf8_length(top_bit_set), 0);
        EXPECT_EQ(liba::utf8_encode_char(top_bit_set, out), 0);
        EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 4, 5, 6}));
    }
}

// RFC 3629's examples; its character above U+FFFF leaves as the two code units of its pair.
TEST(Utf8, PublishedExamplesEncodeAndDecodeBack) {
    struct Case {
        const char* what;
        std::u16string text;
        Bytes bytes;
    };
    // Each half of a pair is encoded by itself: D84C splits into 1101, 100001 and 001100 and
    // becomes ED A1 8C. The decoder accepts such halves, which is what brings the text back
    // unchanged.
    const Case cases[] = {
        {"A, not identical to, Alpha, full stop",
         u"A\u2262\u0391.",
         {0x41, 0xE2, 0x89, 0xA2, 0xCE, 0x91, 0x2E}},
        {"Korean", u"\uD55C\uAD6D\uC5B4", {0xED, 0x95, 0x9C, 0xEA, 0xB5, 0xAD, 0xEC, 0x96, 0xB4}},
        {"Japanese", u"\u65E5\u672C\u8A9E", {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E}},
        {"byte order mark and U+233B4, one code unit at a time",
         u"\uFEFF\xD84C\xDFB4",
         {0xEF, 0xBB, 0xBF, 0xED, 0xA1, 0x8C, 0xED, 0xBE, 0xB4}},
        {"e acute", u"\u00E9", {0xC3, 0xA9}},
        {"a pair stays two sequences", u"\xD83D\xDE00", {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {"empty", u"", {}},
        {"NUL inside", std::u16string(u"a\0b", 3), {0x61, 0x00, 0x62}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytes_of(liba::to_utf8(c.text)), c.bytes);
        EXPECT_EQ(decode(c.bytes), c.text);
    }
}

// For U+233B4, subtracting 10000 hex leaves 133B4; its upper ten bits, 4C, give D84C and its lower
// ten, 3B4, give DFB4. Encoding that pair again yields six bytes, not these four.
TEST(Utf8, FourByteCharacterDecodesToItsSurrogatePair) {
    EXPECT_EQ(decode({0xEF, 0xBB, 0xBF, 0xF0, 0xA3, 0x8E, 0xB4}), u"\uFEFF\xD84C\xDFB4");
    EXPECT_EQ(decode({0xF0, 0x9F, 0x98, 0x80, 0x21}), u"\xD83D\xDE00!");
    // U+10FFFF, the highest character a surrogate pair can express.
    EXPECT_EQ(decode({0xF4, 0x8F, 0xBF, 0xBF}), u"\xDBFF\xDFFF");
}

// What was decoded before the bad sequence is kept, and the rest is dropped with no replacement
// character. The 41 in front shows the first half of that rule, and a 42 behind the bad bytes
// shows that decoding does not resume. Overlong forms are refused although their bits make a
// value: C0 AF would carry 2F, the slash, which belongs in one byte.
TEST(Utf8, DecodingStopsAtTheFirstSequenceItCannotTake) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::u16string decoded;
    };
    const Case cases[] = {
        {"0xFF", {0x41, 0xC3, 0xA9, 0xFF, 0x42}, u"A\u00E9"},
        {"0xFE", {0x41, 0xFE, 0x42}, u"A"},
        {"a continuation byte as lead", {0x41, 0x80, 0x42}, u"A"},
        {"a lead without its continuation", {0x41, 0xC3, 0x42}, u"A"},
        {"a sequence cut off by the end", {0x41, 0xE2, 0x89}, u"A"},
        {"a four-byte sequence cut off", {0x41, 0xF0, 0x9F, 0x98}, u"A"},
        {"overlong slash", {0x41, 0xC0, 0xAF, 0x42}, u"A"},
        {"overlong NUL", {0x41, 0xC0, 0x80, 0x42}, u"A"},
        {"three-byte overlong slash", {0x41, 0xE0, 0x80, 0xAF}, u"A"},
        {"four-byte overlong", {0x41, 0xF0, 0x8F, 0xBF, 0xBF}, u"A"},
        {"six-byte overlong", {0x41, 0xFC, 0x80, 0x80, 0x80, 0x80, 0xAF}, u"A"},
        {"beyond U+10FFFF", {0x41, 0xF4, 0x90, 0x80, 0x80}, u"A"},
        {"five-byte form", {0x41, 0xF8, 0x88, 0x80, 0x80, 0x80}, u"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.bytes), c.decoded);
    }
    // A null pointer or a negative length counts as empty input, whatever the other argument says.
    EXPECT_EQ(liba::from_utf8(nullptr, 5), u"");
    const std::uint8_t a = 0x41;
    EXPECT_EQ(liba::from_utf8(&a, -1), u"");
}

TEST(Utf8, EveryCodeUnitSurvivesTheRoundTrip) {
    std::u16string all;
    // The counter is wider than 16 bits; a char16_t would wrap to 0 after FFFF and the loop would
    // never end.
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        all.push_back(static_cast<char16_t>(unit));
    // The text includes the lone surrogates, and DBFF directly followed by DC00, which must not be
    // joined into one four-byte character.
    const liba::ByteBuffer encoded = liba::to_utf8(all);
    EXPECT_EQ(liba::from_utf8(encoded.data(), encoded.size()), all);
}

} // namespace

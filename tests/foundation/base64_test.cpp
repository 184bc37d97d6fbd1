// Base64 with the URL-safe alphabet: RFC 4648's vectors, both alphabets on input, padding rules.
#include "foundation/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the length from the buffer, so zero bytes in the data do not end the text early.
std::string text_of(const liba::ByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.data()), std::size_t(buffer.size()));
}

TEST(Base64, PublishedVectorsEncodeAndDecodeBack) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(liba::base64_encode(plain.data(), int(plain.size())), encoded);
        // Starts with a size of 7, which none of the results has, so decoding must set the size
        // itself, even for empty text.
        liba::ByteBuffer out(7);
        ASSERT_TRUE(liba::base64_decode(encoded, out));
        EXPECT_EQ(text_of(out), plain);
    }
}

TEST(Base64, LastTwoDigitsUseTheUrlSafeAlphabetAndDecodeFromEither) {
    // The 16 bits split into 62, 63 and 60 after two zero bits are added: "-", "_" and "8", then
    // one "=" to fill the group.
    const unsigned char bytes[] = {0xFB, 0xFF};
    EXPECT_EQ(liba::base64_encode(bytes, 2), "-_8=");
    // These 24 bits are four groups of 111110, so the digit 62 appears in each position.
    const unsigned char all_high[] = {0xFB, 0xEF, 0xBE};
    EXPECT_EQ(liba::base64_encode(all_high, 3), "----");
    // The alphabet is not chosen once per text: the last two mix both in one group.
    for (const char* text : {"-_8=", "+/8=", "-/8=", "+_8="}) {
        SCOPED_TRACE(text);
        liba::ByteBuffer out;
        ASSERT_TRUE(liba::base64_decode(text, out));
        ASSERT_EQ(out.size(), 2);
        EXPECT_EQ(out.data()[0], 0xFB);
        EXPECT_EQ(out.data()[1], 0xFF);
    }
}

TEST(Base64, MalformedTextIsRefusedAndLeavesTheOutputAlone) {
    const char* refused[] = {
        "Zg=",      // not a multiple of four
        "Zm9vY",    // not a multiple of four
        "Zg=a",     // "=" third but not fourth
        "=g==",     // "=" first
        "Z===",     // "=" second
        "Zg==Zm9v", // padding before the last group
        "Zm9=Zm9v", // padding before the last group
        "Zm 9",     // blank
        "Zm9*",     // outside both alphabets
        "Zm9\n",    // line break
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // Filled beforehand so that a decoder which writes before it has checked everything is
        // noticed.
        liba::ByteBuffer out(3, "xyz");
        EXPECT_FALSE(liba::base64_decode(text, out));
        EXPECT_EQ(text_of(out), "xyz");
    }
    // The explicit length keeps the zero byte and what follows; without it the string would end
    // after "Zm".
    const std::string with_nul("Zm\0v", 4);
    liba::ByteBuffer out;
    EXPECT_FALSE(liba::base64_decode(with_nul, out));
}

TEST(Base64, PaddingDecidesTheLengthOfTheLastGroup) {
    struct Case {
        const char* text;
        int size;
    };
    // Each four digits give three bytes, less one for each "=": 8 digits with two of them give 6 -
    // 2 = 4.
    const Case cases[] = {{"Zm9vYg==", 4}, {"Zm9vYmE=", 5}, {"Zm9vYmFy", 6}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        liba::ByteBuffer out(9);
        ASSERT_TRUE(liba::base64_decode(c.text, out));
        EXPECT_EQ(out.size(), c.size);
    }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    // 256, 255 and 254 leave remainders 1, 0 and 2 when divided by 3, so each kind of last group
    // occurs.
    for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
        const std::string text = liba::base64_encode(all.data(), int(n));
        // A started group of three counts as a full one: 256 bytes give 86 groups and 344
        // characters, while 255 and 254 both give 340.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        liba::ByteBuffer out;
        ASSERT_TRUE(liba::base64_decode(text, out));
        EXPECT_EQ(text_of(out), all.substr(0, n));
    }
}

} // namespace

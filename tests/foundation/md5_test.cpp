// The MD5 digest against RFC 1321's test suite.
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Vector {
    const char* message;
    const char* digest;
};

const Vector kSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Writes the high half of a byte first, so 0x9f gives "9f". It turns the raw digest into text
// without using hex_digest(), which lets the test check the two results against each other.
std::string hex_of(const std::uint8_t* digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 15]);
    }
    return out;
}

TEST(Md5, PublishedSuiteGivesLowercaseDigestsWhetherFedWholeOrByteByByte) {
    for (const Vector& v : kSuite) {
        SCOPED_TRACE(v.message);
        liba::Md5 whole;
        whole.update(v.message, std::uint32_t(std::strlen(v.message)));
        whole.final();
        EXPECT_STREQ(whole.hex_digest(), v.digest);
        EXPECT_EQ(hex_of(whole.digest()), v.digest);

        liba::Md5 bytewise;
        // The empty message makes no update call here, while the whole feed above makes one of
        // length 0. Both must give the same digest.
        for (const char* p = v.message; *p; ++p)
            bytewise.update(p, 1);
        bytewise.final();
        EXPECT_STREQ(bytewise.hex_digest(), v.digest);
    }
}

// Once final() has run, the digest of "abc" must stand, whatever calls follow, until init() is
// called.
TEST(Md5, SecondFinalAndLaterUpdatesChangeNothingUntilInit) {
    liba::Md5 md5;
    md5.update("abc", 3);
    md5.final();
    md5.final();
    md5.update("more", 4);
    md5.final();
    EXPECT_STREQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(std::strlen(md5.hex_digest()), 32u);

    // The result must equal that of "a" alone, which shows that init() leaves nothing of the
    // earlier message behind.
    md5.init();
    md5.update("a", 1);
    md5.final();
    EXPECT_STREQ(md5.hex_digest(), "0cc175b9c0f1b6a831c399e269772661");
}

// Lengths around the padding boundary (55, 56, 63, 64 bytes) and a million "a"s, in uneven pieces.
TEST(Md5, PaddingBoundariesAndLongInputsInUnevenPieces) {
    struct Case {
        std::size_t length;
        const char* digest;
    };
    // Padding adds one marker byte and an eight-byte length to 64-byte blocks. With 55 bytes that
    // fills one block exactly (55 + 1 + 8 = 64); 56 bytes need a second block.
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},      {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},      {64, "014842d480b571495a4a0363793f7367"},
        {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string message(c.length, 'a');
        liba::Md5 md5;
        std::size_t done = 0;
        // Piece sizes run 1, 4, 13, 40, 20, 61, 83 and so on. They stay between 1 and 101, so the
        // loop makes progress and pieces fall both below and above the block size. For 55 bytes
        // the pieces are 1, 4, 13 and a last one cut to 37.
        for (std::uint32_t piece = 1; done < message.size(); piece = piece * 3 % 101 + 1) {
            const std::size_t n = std::min<std::size_t>(piece, message.size() - done);
            md5.update(message.data() + done, std::uint32_t(n));
            done += n;
        }
        md5.final();
        EXPECT_STREQ(md5.hex_digest(), c.digest);
    }
}

} // namespace

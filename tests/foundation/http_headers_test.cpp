// The response header block and the numbers of the length and range headers.
#include "foundation/http_headers.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns each visited header as "name=value" in the order of the calls, and hands the parser's
// own result out through success when the caller asks for it.
std::vector<std::u16string> visit_all(const std::u16string& block, bool* success = nullptr) {
    std::vector<std::u16string> seen;
    const bool ok = os::parse_response_headers(
        block.data(), block.size(), [&](const std::u16string& name, const std::u16string& value) {
            seen.push_back(name + u"=" + value);
        });
    if (success)
        *success = ok;
    return seen;
}

TEST(HttpHeaders, BlockGivesLowerCasedNamesAndSkipsLinesOfOtherForms) {
    const char16_t raw[] = u"HTTP/1.1 206 Partial\0Content-Type: text/plain\0NoColon\0"
                           u"Tight:value\0: no name\0X-Empty: \0Set-Cookie: a=b; c\0\0"
                           u"After-End: x\0";
    // The text contains zeros, so its length comes from the array, less the literal's own
    // terminator. Building the string from the pointer alone would stop after "Partial".
    const std::u16string block(raw, sizeof raw / sizeof raw[0] - 1);
    bool success = false;
    // Three lines are skipped: one without a colon, one with no space after the colon and one with
    // an empty name. X-Empty stays, with an empty value, and After-End lies behind the double zero
    // that ends the block.
    EXPECT_EQ(visit_all(block, &success),
              (std::vector<std::u16string>{u"content-type=text/plain", u"x-empty=",
                                           u"set-cookie=a=b; c"}));
    EXPECT_TRUE(success);
}

TEST(HttpHeaders, StatusCountsAsSuccessOnlyWhenItsCodeBeginsWithTwo) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"HTTP/1.1 200 OK", true},
        {u"HTTP/1.1 204 No Content", true},
        {u"HTTP/1.1 404 Not Found", false},
        {u"HTTP/1.1 301 Moved", false},
        {u"HTTP/1.1", false},
        {u"HTTP/1.1 ", false},
        {u"", false},
    };
    for (const auto& [status, expected] : cases) {
        SCOPED_TRACE(std::string(status.begin(), status.end()));
        // Starting from the opposite value makes the check fail if the result is never set.
        bool success = !expected;
        visit_all(status + std::u16string(2, u'\0'), &success);
        EXPECT_EQ(success, expected);
    }
    // No terminating zero at all: the block ends with its length.
    bool success = false;
    EXPECT_EQ(visit_all(u"HTTP/1.0 200 OK", &success).size(), 0u);
    EXPECT_TRUE(success);
}

TEST(HttpHeaders, AnswersToHeadAnd1xx204And304HaveNoBody) {
    // A missing or malformed code reads as 0, as in "2x0", and such an answer still counts as
    // having a body. The verb matters too: the same 200 has a body for GET and none for HEAD.
    const struct {
        const char16_t* status_line;
        const char16_t* verb;
        int code;
        bool body;
    } cases[] = {
        {u"HTTP/1.1 200 OK", u"GET", 200, true},
        {u"HTTP/1.1 200 OK", u"HEAD", 200, false},
        {u"HTTP/1.1 204 No Content", u"POST", 204, false},
        {u"HTTP/1.1 304 Not Modified", u"GET", 304, false},
        {u"HTTP/1.1 101 Switching", u"GET", 101, false},
        {u"HTTP/1.1 404 Not Found", u"GET", 404, true},
        {u"HTTP/1.1 2x0 Odd", u"GET", 0, true},
        {u"HTTP/1.1", u"GET", 0, true},
    };
    for (const auto& c : cases) {
        // Two zeros are added because one ends the status line and the other ends the block.
        const std::u16string block = std::u16string(c.status_line) + std::u16string(2, u'\0');
        const int code = os::response_status_code(block.data(), block.size());
        EXPECT_EQ(code, c.code) << liba::narrow(c.status_line);
        EXPECT_EQ(os::response_has_body(c.verb, code), c.body)
            << liba::narrow(c.status_line) << " " << liba::narrow(c.verb);
    }
}

TEST(HttpHeaders, ContentLengthIsADecimalFromZeroToTheLargestInt) {
    // Spaces around the number are accepted, though a space inside it is refused below. 2147483647
    // is the largest int; one more, 2147483648, has to be refused rather than wrap to a negative
    // length.
    const std::pair<const char16_t*, int> valid[] = {
        {u"0", 0}, {u"1234", 1234}, {u" 42 ", 42}, {u"2147483647", 2147483647}};
    for (const auto& [text, value] : valid) {
        int length = -1;
        EXPECT_TRUE(os::parse_content_length(text, length));
        EXPECT_EQ(length, value);
    }
    for (const char16_t* text :
         {u"", u"-5", u"+5", u"12abc", u"2147483648", u"99999999999", u"1 2", u"0x10"}) {
        // The value 7 is a marker: a refused text must leave the output as it was.
        int length = 7;
        EXPECT_FALSE(os::parse_content_length(text, length)) << std::string(text, text + 3);
        EXPECT_EQ(length, 7);
    }
}

TEST(HttpHeaders, ContentRangeNeedsBytesAndFirstNotAfterLastBeforeTotal) {
    int first = 0, last = 0, total = 0;
    ASSERT_TRUE(os::parse_content_range(u"bytes 100-199/1000", first, last, total));
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 199);
    EXPECT_EQ(total, 1000);
    // The smallest valid range: a single byte, with first equal to last and last just below the
    // total.
    ASSERT_TRUE(os::parse_content_range(u"bytes 0-0/1", first, last, total));
    EXPECT_EQ(total, 1);
    for (const char16_t* text : {
             u"bytes 200-100/1000",            // first after last
             u"bytes 0-1000/1000",             // last not below total
             u"bytes -5-10/100",               // negative first
             u"bytes 5--1/100",                // negative last
             u"bytes 0-99/-100",               // negative total
             u"bytes 0-99/99999999999",        // total too large
             u"bytes 0-2147483648/2147483647", // last too large
             u"bytes */1000",                  // no range
             u"bytes 0-99/*",                  // unknown total
             u"items 0-99/1000",               // other unit
             u"bytes 0-99/1000 junk",          // trailing text
             u"bytes 0-99",                    // no total
             u"",
         }) {
        // Only the refusal is checked. Unlike the length test, this one does not settle what
        // first, last and total hold afterwards, so callers should not read them after a false.
        EXPECT_FALSE(os::parse_content_range(text, first, last, total))
            << std::string(text, text + std::char_traits<char16_t>::length(text));
    }
}

} // namespace

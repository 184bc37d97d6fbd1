/*
 * Checks that match_caller strips a caller and each contact number to their digits, compares at
 * most the last seven, and returns the index of the last equal contact, or nullopt when none is
 * equal or the caller has no digits.
 */
#include "app/document/caller_match.h"

#include <gtest/gtest.h>

namespace {

using Numbers = std::vector<std::u16string>;

// Numbers shorter than seven digits must be equal as a whole: 12 matches "1 2" at index 0, and
// were "112" to match too, the answer would be 1.
TEST(CallerMatch, ComparesTheLastSevenDigits) {
    struct Case {
        const char* what;
        std::u16string caller;
        Numbers contacts;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"international caller, national contact", u"+1 (555) 123-4567", {u"555 1234567"}, 0},
        {"punctuation and blanks ignored", u"0049-30-123.45.67", {u"1234567"}, 0},
        {"different subscriber", u"+1 555 123 4568", {u"555 1234567"}, std::nullopt},
        {"short caller, same short number", u"12", {u"1 2", u"112"}, 0},
        {"short caller, longer number", u"12", {u"4512"}, std::nullopt},
        {"no contacts", u"5551234567", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_caller(c.caller, c.contacts), c.expected) << c.what;
}

TEST(CallerMatch, AWithheldCallerMatchesNoContact) {
    // Numbers without a digit have an empty key too, but an empty caller key is no caller.
    const Numbers contacts = {u"", u"voicemail", u"555 1234567", u"-"};
    EXPECT_EQ(match_caller(u"", contacts), std::nullopt);
    EXPECT_EQ(match_caller(u"unknown", contacts), std::nullopt);
}

TEST(CallerMatch, OnlyTheLastOfSeveralMatchesIsChosen) {
    // Entries 0 and 2 both reduce to 1234567.
    const Numbers contacts = {u"555 1234567", u"+1 555 000 0000", u"(555) 123-4567", u"x"};
    EXPECT_EQ(match_caller(u"5551234567", contacts), 2u);
}

} // namespace

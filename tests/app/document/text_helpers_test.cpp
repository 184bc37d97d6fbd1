/*
 * Checks the string helpers behind names, files and numbers against fixed inputs and results.
 * Word-start matching runs through a table with one row for each case, while the other helpers are
 * called directly. The tests share no state and can run in any order.
 */
#include "app/document/text_helpers.h"

#include <gtest/gtest.h>

namespace {

// One row of the table; position is the index of the match in text, or -1 for none.
struct MatchCase {
    const char16_t* text;
    const char16_t* pattern;
    int position;
};

class TextHelpersMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(TextHelpersMatch, FindsPatternsOnlyAtWordStarts) {
    EXPECT_EQ(match_at_word_start(GetParam().text, GetParam().pattern), GetParam().position);
}

// A word starts at the beginning or after a character that is not a letter: "ab" is found at 2 in
// "x1ab", after a digit, but not in "aab". An empty pattern matches at 0, except in an empty text,
// where the answer is -1.
INSTANTIATE_TEST_SUITE_P(Table, TextHelpersMatch,
                         testing::Values(MatchCase{u"john smith", u"smi", 5},
                                         MatchCase{u"john smith", u"mith", -1},
                                         MatchCase{u"john smith", u"smith", 5},
                                         MatchCase{u"john smith", u"john s", 0},
                                         MatchCase{u"x1ab", u"ab", 2}, MatchCase{u"aab", u"ab", -1},
                                         MatchCase{u"mary-jo", u"jo", 5}, MatchCase{u"", u"", -1},
                                         MatchCase{u"abc", u"", 0}, MatchCase{u"abc", u"abcd", -1},
                                         MatchCase{u"ab-", u"ab", 0}, MatchCase{u"ab cd", u"cd", 3},
                                         MatchCase{u"call home.work", u"work", 10}));

TEST(TextHelpers, FileNamesAreLowerCasedWithForbiddenCharactersBlanked) {
    // Each forbidden character becomes one blank and none is dropped, so the colon and the space
    // after it give two.
    EXPECT_EQ(sanitize_file_name(u"Call: Home/Work?"), u"call  home work ");
    EXPECT_EQ(sanitize_file_name(u"a*b+c<d>e\\f.G"), u"a b c d e f.g");
}

TEST(TextHelpers, NamePartsJoinOnlyWhenBothExist) {
    EXPECT_EQ(join_with(u"", u"Smith", u" "), u"Smith");
    EXPECT_EQ(join_with(u"John", u"Smith", u" "), u"John Smith");
    EXPECT_EQ(join_with(u"John", u"", u" "), u"John");
    EXPECT_EQ(join_with(u"", u"", u" "), u"");
}

TEST(TextHelpers, LastDigitsKeepTheirOrderAndSkipEverythingElse) {
    // Of the 11 digits 15551234567 the last seven remain.
    EXPECT_EQ(last_digits(u"+1 (555) 123-4567", 7), u"1234567");
    EXPECT_EQ(last_digits(u"12", 7), u"12");
    EXPECT_EQ(last_digits(u"", 7), u"");
    EXPECT_EQ(last_digits(u"abc", 7), u"");
}

} // namespace

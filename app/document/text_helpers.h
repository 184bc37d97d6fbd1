#pragma once
// Small text functions of the application: the search filter's word-start match, voice file stems
// from command names, contact names, and the digits that identify a caller.
#include <string>

// The position where `pattern` begins at a word start of `text`, or -1. Words start at the text's
// start and after a blank, "+", ",", "-", ".", "_" or a digit. Exact per code unit.
int match_at_word_start(const std::u16string& text, const std::u16string& pattern);

// Lower-cased, with "*", "+", "/", ":", "<", ">", "?" and "\" turned into blanks.
std::u16string sanitize_file_name(const std::u16string& text);

// first + separator + second when both are non-empty, else whichever is non-empty.
std::u16string join_with(const std::u16string& first, const std::u16string& second,
                         const std::u16string& separator);

// The last `n` decimal digits of the text, in order; fewer when it has fewer.
std::u16string last_digits(const std::u16string& text, int n);

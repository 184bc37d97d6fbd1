/*
 * Plain string functions without shared state: each works on its arguments alone and returns a new
 * value.
 */
#include "app/document/text_helpers.h"

#include "foundation/text.h"

namespace {

bool is_separator(char16_t c) {
    return c == u' ' || c == u'+' || c == u',' || c == u'-' || c == u'.' || c == u'_' ||
           (c >= u'0' && c <= u'9');
}

} // namespace

int match_at_word_start(const std::u16string& text, const std::u16string& pattern) {
    if (text.empty())
        return -1;
    // One pass with j in the text and i in the pattern. For "new mail" and "ma", the "n" fails, j
    // skips past the blank to 4, two characters match, and 6 - 2 gives 4. An empty pattern matches
    // any non-empty text at 0.
    const std::size_t n = pattern.size();
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < text.size()) {
        if (i == n)
            return int(j - n);
        if (text[j] == pattern[i]) {
            ++i;
            ++j;
            continue;
        }
        // No backtracking inside a word: skip to the character after the next separator.
        i = 0;
        while (j < text.size() && !is_separator(text[j]))
            ++j;
        if (j == text.size())
            return -1;
        ++j;
    }
    // A match that ends with the text leaves the loop before the check at its top, so it is
    // counted here.
    return i == n ? int(text.size() - n) : -1;
}

std::u16string sanitize_file_name(const std::u16string& text) {
    std::u16string out = liba::to_lower(text);
    for (char16_t& c : out)
        if (c == u'*' || c == u'+' || c == u'/' || c == u':' || c == u'<' || c == u'>' ||
            c == u'?' || c == u'\\')
            c = u' ';
    return out;
}

std::u16string join_with(const std::u16string& first, const std::u16string& second,
                         const std::u16string& separator) {
    if (!first.empty() && !second.empty())
        return first + separator + second;
    return first + second;
}

std::u16string last_digits(const std::u16string& text, int n) {
    std::u16string digits;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // A negative count would turn into a huge unsigned one below and keep every digit. With "+49
    // 30 1234567" and 7, the first four of eleven digits are erased, leaving "1234567".
    if (n < 0)
        n = 0;
    if (digits.size() > std::size_t(n))
        digits.erase(0, digits.size() - std::size_t(n));
    return digits;
}

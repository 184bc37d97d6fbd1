/*
 * Matches names in a forward scan that returns only to the latest star, then lets matches_nothing
 * judge the pattern left over once the name is used up.
 */
#include "wildcard.h"

#include "platform/kernel.h"

namespace platform {
namespace {

bool same_letter(char16_t a, char16_t b) {
    return a == b || CharUpperCharW(a) == CharUpperCharW(b);
}

// Whether what is left of the pattern matches the end of the name.
bool matches_nothing(std::u16string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && rest[i] == u'*')
        ++i;
    if (i == rest.size())
        return true;
    // A dot must be followed by stars alone: "README.*" matches "README", but "README." does not.
    if (rest[i] != u'.' || i + 1 == rest.size())
        return false;
    for (++i; i < rest.size(); ++i)
        if (rest[i] != u'*')
            return false;
    return true;
}

} // namespace

bool wildcard_match(std::u16string_view pattern, std::u16string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || same_letter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star != std::u16string_view::npos) {
            // The latest star takes one more character and matching restarts behind it. For "*ab"
            // on "aab", 'b' fails against the second 'a', so the star takes the first 'a' and "ab"
            // then fits.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    return matches_nothing(pattern.substr(p));
}

bool has_wildcards(std::u16string_view text) {
    return text.find_first_of(u"*?") != std::u16string_view::npos;
}

} // namespace platform

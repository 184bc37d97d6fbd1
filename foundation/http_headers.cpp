/*
 * Picks status, headers and numbers out of a raw response without changing it. The block functions
 * take a pointer and a length and stop at that length even when the last zero is missing. The
 * value parsers accept a text only if the whole of it fits the form, and they write their outputs
 * only on success, so a caller's earlier values survive a refusal.
 */
#include "foundation/http_headers.h"

#include "foundation/text.h"

namespace os {
namespace {

const char16_t* skip_blanks(const char16_t* first, const char16_t* last) {
    return liba::skip_spaces(first, last);
}

// parse_int, without the sign it would take.
const char16_t* parse_unsigned(int& out, const char16_t* first, const char16_t* last) {
    // Blanks are skipped before the digit test, so " 42" is taken, while "-5", "+5" and an empty
    // text give null.
    first = skip_blanks(first, last);
    if (first == last || *first < u'0' || *first > u'9')
        return nullptr;
    return liba::parse_int(out, first, last);
}

} // namespace

bool parse_response_headers(const char16_t* block, std::size_t length, const HeaderVisitor& visit) {
    if (!block)
        return false;
    const char16_t* p = block;
    const char16_t* const end = block + length;
    auto next_line = [&](std::u16string& line) {
        const char16_t* start = p;
        while (p != end && *p != 0)
            ++p;
        // The line is copied without its zero, and p moves past that zero to the next line; at the
        // end of the block p stays put.
        line.assign(start, p);
        if (p != end)
            ++p;
    };
    std::u16string line;
    next_line(line);
    const std::size_t blank = line.find(u' ');
    // In "HTTP/1.1 200 OK" the blank is at 8, and the "2" at 9 means success.
    const bool success =
        blank != std::u16string::npos && blank + 1 < line.size() && line[blank + 1] == u'2';
    while (p != end) {
        next_line(line);
        if (line.empty())
            break; // the block's end
        const std::size_t colon = line.find(u':');
        // The colon needs a name before it and a space after it: "X:" is skipped, while "X: " is
        // visited with an empty value.
        if (colon == std::u16string::npos || colon == 0 || colon + 1 >= line.size() ||
            line[colon + 1] != u' ')
            continue;
        // For "Content-Length: 42" the colon is at 14, so the value starts at 16.
        visit(liba::to_lower(line.substr(0, colon)), line.substr(colon + 2));
    }
    return success;
}

int response_status_code(const char16_t* block, std::size_t length) {
    if (!block)
        return 0;
    const char16_t* const end = block + length;
    const char16_t* p = block;
    // The zero stops the search too, so a blank in a later header line is not mistaken for the one
    // before the code.
    while (p != end && *p != 0 && *p != u' ')
        ++p;
    if (p == end || *p != u' ')
        return 0;
    int code = 0;
    for (int digits = 0; digits < 3; ++digits) {
        ++p;
        if (p == end || *p < u'0' || *p > u'9')
            return 0;
        // The digits of "404" build up as 4, 40, 404.
        code = code * 10 + (*p - u'0');
    }
    return code;
}

bool response_has_body(const std::u16string& verb, int status) {
    const bool informational = status >= 100 && status < 200;
    return verb != u"HEAD" && !informational && status != 204 && status != 304;
}

bool parse_content_length(const std::u16string& value, int& length) {
    const char16_t* first = value.data();
    const char16_t* last = first + value.size();
    int parsed = 0;
    const char16_t* after = parse_unsigned(parsed, first, last);
    // Only blanks may follow the digits: "42 " passes and "42x" does not.
    if (!after || skip_blanks(after, last) != last)
        return false;
    length = parsed;
    return true;
}

bool parse_content_range(const std::u16string& value, int& first, int& last, int& total) {
    const char16_t* p = value.data();
    const char16_t* const end = p + value.size();
    std::u16string unit;
    p = liba::read_token(unit, skip_blanks(p, end), end);
    if (unit != u"bytes")
        return false;
    int a = 0, b = 0, t = 0;
    p = parse_unsigned(a, p, end);
    if (!p || p == end || *p != u'-')
        return false;
    p = parse_unsigned(b, p + 1, end);
    if (!p || p == end || *p != u'/')
        return false;
    p = parse_unsigned(t, p + 1, end);
    if (!p || skip_blanks(p, end) != end)
        return false;
    // The last position is inclusive, so it must be below the total: 0-499/1234 passes and stands
    // for 500 bytes, while 0-1234/1234 is refused.
    if (a > b || b >= t)
        return false;
    first = a;
    last = b;
    total = t;
    return true;
}

} // namespace os

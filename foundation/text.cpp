/*
 * Converts text between 8-bit and UTF-16 strings, formats numbers, and parses and edits UTF-16
 * text, keeping no state between calls. Narrowing goes through to_narrow and the system's ANSI
 * code page, while widening copies byte values and ignores that page, so a round trip need not
 * restore the text. The range parsers return the position where they stopped, which lets the next
 * call continue from there.
 */
#include "foundation/text.h"

#include "platform/kernel.h"

#include <charconv>
#include <climits>
#include <vector>

namespace liba {

CharRange<char> narrow_chars(const char* text) {
    return {text, std::char_traits<char>::length(text)};
}

CharRange<char16_t> wide_chars(const char16_t* text) {
    return {text, std::char_traits<char16_t>::length(text)};
}

std::u16string widen_chars(CharRange<char> range) {
    std::u16string out;
    assign_widened(out, range.first, range.end());
    return out;
}

std::u16string widen(const std::string& narrow) {
    return widen_chars({narrow.data(), narrow.size()});
}

const char* assign_widened(std::u16string& out, const char* first, const char* end) {
    out.clear();
    out.reserve(std::size_t(end - first));
    // The step through unsigned char matters where char is signed: 0xE9 would otherwise
    // sign-extend to 0xFFE9.
    for (const char* p = first; p != end; ++p)
        out += char16_t(static_cast<unsigned char>(*p));
    return end;
}

bool to_narrow(const char16_t* chars, std::size_t count, std::string& out) {
    // WideCharToMultiByte treats a zero length as an error, so empty input is answered here as a
    // success.
    if (count == 0) {
        out.clear();
        return true;
    }
    // The API takes its lengths as int; a larger count would be cut by the cast below.
    if (count > std::size_t(INT_MAX))
        return false;
    // The size is asked first: one character may need more than one byte.
    int needed = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, chars, int(count), nullptr, 0,
                                     nullptr, nullptr);
    if (needed <= 0)
        return false;
    // Converting into a local buffer keeps `out` untouched until the second call has succeeded
    // too.
    std::string buffer(std::size_t(needed), '\0');
    int written = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, chars, int(count), buffer.data(),
                                      needed, nullptr, nullptr);
    if (written <= 0)
        return false;
    buffer.resize(std::size_t(written));
    out = std::move(buffer);
    return true;
}

std::string narrow(const std::u16string& wide) {
    std::string out;
    // The result can be ignored because a failure leaves `out` as it is, still empty. The caller
    // cannot tell that from empty input.
    to_narrow(wide.data(), wide.size(), out);
    return out;
}

std::string to_narrow_string(const std::u16string& wide) {
    return narrow(wide);
}

const char16_t* assign_narrowed(std::string& out, const char16_t* first, const char16_t* end) {
    // to_narrow keeps the old contents on failure, so they are cleared here. `end` is returned
    // either way and does not report the failure.
    if (!to_narrow(first, std::size_t(end - first), out))
        out.clear();
    return end;
}

const char* assign_narrow_chars(std::string& out, const char* first, const char* end) {
    out.assign(first, end);
    return end;
}

const char16_t* assign_wide_chars(std::u16string& out, const char16_t* first, const char16_t* end) {
    out.assign(first, end);
    return end;
}

std::string format_int(int value) {
    return format_long(value);
}

std::string format_long(long value) {
    // Even a 64-bit long needs at most 20 characters with its sign. to_chars writes no terminator,
    // so result.ptr marks the end of the text.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_double(double value) {
    // Large enough for any double in fixed notation with six decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return "nan";
    return std::string(buffer, result.ptr);
}

void format_pair(int a, int b, std::string& out) {
    out = format_int(a) + " " + format_int(b);
}

std::u16string& operator<<(std::u16string& out, const char16_t* text) {
    out.append(text);
    return out;
}

std::u16string& operator<<(std::u16string& out, const std::u16string& text) {
    out.append(text);
    return out;
}

std::u16string& operator<<(std::u16string& out, const char* text) {
    for (; *text; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

std::u16string& operator<<(std::u16string& out, int value) {
    // Digits and sign are ASCII, so the const char* overload widens them unchanged. The temporary
    // string lives until that call has returned.
    return out << format_int(value).c_str();
}

std::string& operator<<(std::string& out, int value) {
    out += format_int(value);
    return out;
}

std::string& operator<<(std::string& out, const char* text) {
    out += text;
    return out;
}

static WORD char_type(char16_t c) {
    // Stays 0 if the call below fails, so such a character belongs to no class.
    WORD type = 0;
    GetStringTypeW(CT_CTYPE1, &c, 1, &type);
    return type;
}

bool is_space_char(char16_t c) {
    return (char_type(c) & C1_SPACE) != 0;
}
bool is_digit_char(char16_t c) {
    return (char_type(c) & C1_DIGIT) != 0;
}

const char16_t* skip_spaces(const char16_t* first, const char16_t* last) {
    while (first != last && is_space_char(*first))
        ++first;
    return first;
}

const char16_t* parse_int(int& out, const char16_t* first, const char16_t* last) {
    const char16_t* p = skip_spaces(first, last);
    bool negative = false;
    if (p != last && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    // Accumulated as a negative number so that INT_MIN fits.
    long long value = 0;
    const char16_t* digits = p;
    while (p != last && *p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p - u'0');
        // Tested after each digit, so the long long itself cannot overflow however many digits
        // follow. 2147483648 is let through because it is the magnitude of INT_MIN.
        if (value > 2147483648LL)
            return nullptr;
        ++p;
    }
    if (p == digits)
        return nullptr;
    // "2147483648" is refused here, while "-2147483648" passes and becomes INT_MIN.
    if (!negative && value > INT_MAX)
        return nullptr;
    // The sign is applied in 64 bits before the cast to int. `out` is written only on this path,
    // so a null result leaves it unchanged.
    out = negative ? int(-value) : int(value);
    return p;
}

bool string_to_int(const std::u16string& text, int& out) {
    // Text after the number is ignored: "12ab" gives 12 and true.
    return parse_int(out, text.data(), text.data() + text.size()) != nullptr;
}

// Leading blanks are not skipped: for " ab" the token is empty and the position does not move, so
// call skip_spaces first.
const char16_t* read_token(std::u16string& out, const char16_t* first, const char16_t* last) {
    out.clear();
    while (first != last && !is_space_char(*first))
        out += *first++;
    return first;
}

std::u16string to_lower(const std::u16string& text) {
    std::u16string out = text;
    CharLowerBuffW(out.data(), DWORD(out.size()));
    return out;
}

std::u16string to_upper(const std::u16string& text) {
    std::u16string out = text;
    CharUpperBuffW(out.data(), DWORD(out.size()));
    return out;
}

bool starts_with(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string append_char(const std::u16string& text, char16_t c) {
    return text + c;
}

std::u16string replace_all(const std::u16string& text, const std::u16string& from,
                           const std::u16string& to) {
    // An empty pattern would be found at each position without moving `pos` forward, and the loop
    // would not end.
    if (from.empty())
        return text;
    std::u16string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::u16string::npos)
            break;
        out.append(text, pos, hit - pos);
        out += to;
        // Continuing behind the match keeps matches from overlapping: in "aaa", replacing "aa"
        // with "b" hits at 0, moves to 2 and gives "ba".
        pos = hit + from.size();
    }
    out.append(text, pos, std::u16string::npos);
    return out;
}

} // namespace liba

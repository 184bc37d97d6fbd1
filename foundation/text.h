#pragma once
// Text: conversions between UTF-16 and 8-bit text, string builders, small parsers and case helpers.
#include <string>

namespace liba {

// A range {first, count} over a C string.
template <class Char>
struct CharRange {
    const Char* first;
    std::size_t count;
    const Char* end() const { return first + count; }
};
CharRange<char> narrow_chars(const char* text);
CharRange<char16_t> wide_chars(const char16_t* text);

// Conversions. Widening zero-extends each byte (0xE9 becomes U+00E9).
std::u16string widen(const std::string& narrow);
std::u16string widen_chars(CharRange<char> range);
const char* assign_widened(std::u16string& out, const char* first, const char* end);
std::string narrow(const std::u16string& wide);
std::string to_narrow_string(const std::u16string& wide);
// Converts to the ANSI code page; false (and `out` unchanged) when the conversion fails.
bool to_narrow(const char16_t* chars, std::size_t count, std::string& out);
const char16_t* assign_narrowed(std::string& out, const char16_t* first, const char16_t* end);
const char* assign_narrow_chars(std::string& out, const char* first, const char* end);
const char16_t* assign_wide_chars(std::u16string& out, const char16_t* first, const char16_t* end);

// Number formatting: "%d", "%ld" and "%f" (six decimals), independent of any locale.
std::string format_int(int value);
std::string format_long(long value);
std::string format_double(double value);
void format_pair(int a, int b, std::string& out);

// String builders: append the right operand and return the left one.
std::u16string& operator<<(std::u16string& out, const char16_t* text);
std::u16string& operator<<(std::u16string& out, const std::u16string& text);
std::u16string& operator<<(std::u16string& out, const char* text);
std::u16string& operator<<(std::u16string& out, int value);
std::string& operator<<(std::string& out, int value);
std::string& operator<<(std::string& out, const char* text);

// Character classes of the platform.
bool is_space_char(char16_t c);
// The halves of a UTF-16 surrogate pair.
constexpr bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool is_digit_char(char16_t c);
const char16_t* skip_spaces(const char16_t* first, const char16_t* last);
// Optional blanks, one optional sign, decimal digits. Returns the position after the digits, or
// null when there is no digit or the value does not fit a 32-bit int.
const char16_t* parse_int(int& out, const char16_t* first, const char16_t* last);
bool string_to_int(const std::u16string& text, int& out);
const char16_t* read_token(std::u16string& out, const char16_t* first, const char16_t* last);

std::u16string to_lower(const std::u16string& text);
std::u16string to_upper(const std::u16string& text);
bool starts_with(const std::u16string& text, const std::u16string& prefix);
std::u16string append_char(const std::u16string& text, char16_t c);
// Replaces each occurrence left to right; inserted text is never rescanned.
std::u16string replace_all(const std::u16string& text, const std::u16string& from,
                           const std::u16string& to);

template <class T>
void delete_array(T* p) {
    delete[] p;
}

} // namespace liba

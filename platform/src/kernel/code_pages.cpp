// Conversions between UTF-16 and the narrow code pages: the fixed ANSI page (Windows-1252) and
// UTF-8.
#include "platform/kernel.h"

#include <string>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t byte_to_1252(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F) {
        char16_t c = kHigh1252[b - 0x80];
        return c ? c : char16_t(b); // unassigned bytes map to the control characters, as usual
    }
    return char16_t(b);
}

// Returns -1 when the character has no byte in the page.
int char_to_1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    // Looks up the characters that sit elsewhere in Unicode: 0x20AC is entry 0 and gives byte
    // 0x80. The zero entries cannot match here, because a zero character has already returned
    // above.
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c)
            return 0x80 + i;
    // The unassigned bytes go back to themselves, so 0x81 survives a round trip, while U+0080 has
    // no byte because 0x80 is taken.
    if (c >= 0x80 && c <= 0x9F && kHigh1252[c - 0x80] == 0)
        return int(c);
    return -1;
}

bool is_ansi(UINT page) {
    return page == CP_ACP || page == CP_OEMCP || page == CP_1252;
}

// The lead byte carries the length and the top bits, and each later byte six more bits: 0x20AC
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence; returns false for a malformed one (which then covers one byte).
bool decode_utf8(const unsigned char* p, std::size_t left, char32_t& c, std::size_t& used) {
    // One byte is reported as used until the whole sequence has passed, so after a failure the
    // caller goes on at the next byte. A text ending in E2 82 therefore yields two failures, not
    // one.
    unsigned char b = p[0];
    used = 1;
    if (b < 0x80) {
        c = b;
        return true;
    }
    std::size_t n;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return false;
    }
    // Checked before the later bytes are read, so a sequence cut off at the end is not read past
    // the input.
    if (left < n)
        return false;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // min is the smallest value that needs n bytes, which refuses overlong forms: C0 80 decodes to
    // 0, below 0x80. Surrogates and values above 0x10FFFF are refused too.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    used = n;
    return true;
}

} // namespace

// Converts everything into a temporary string first and only then looks at the buffer. A size of 0
// asks for the needed length, and a buffer that is too small is left untouched. The flags argument
// is ignored.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR wide, int wide_count, LPSTR narrow,
                        int narrow_size, LPCSTR default_char, LPBOOL used_default) {
    if (!wide || narrow_size < 0 || (narrow_size > 0 && !narrow) ||
        (!is_ansi(code_page) && code_page != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count;
    if (wide_count < 0) {
        count = 0;
        while (wide[count])
            ++count;
        ++count; // the terminating zero is converted too
    } else {
        count = std::size_t(wide_count);
    }
    std::string out;
    bool defaulted = false;
    const char fallback = (default_char && *default_char) ? *default_char : '?';
    for (std::size_t i = 0; i < count; ++i) {
        char16_t c = wide[i];
        if (code_page == CP_UTF8) {
            char32_t cp = c;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && wide[i + 1] >= 0xDC00 &&
                wide[i + 1] <= 0xDFFF) {
                // Each surrogate gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200, which is
                // 0x1F600. The extra increment steps over the second half.
                cp = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // A lone surrogate becomes the replacement character, and this does not count as
                // using the default character.
                cp = 0xFFFD;
            }
            append_utf8(out, cp);
        } else {
            int b = char_to_1252(c);
            if (b < 0) {
                defaulted = true;
                out += fallback;
            } else {
                out += char(b);
            }
        }
    }
    if (used_default)
        *used_default = defaulted ? TRUE : FALSE;
    if (out.empty() && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (narrow_size == 0)
        return int(out.size());
    if (out.size() > std::size_t(narrow_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Adds no terminator; the output ends in a zero only if the converted input included one, as
    // it does for a negative count.
    out.copy(narrow, out.size());
    return int(out.size());
}

// The counterpart for the other direction, with the same rules for sizes and terminators. Results
// are counted in UTF-16 units, so a character above 0xFFFF counts as two.
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR narrow, int narrow_count, LPWSTR wide,
                        int wide_size) {
    if (!narrow || wide_size < 0 || (wide_size > 0 && !wide) ||
        (!is_ansi(code_page) && code_page != CP_UTF8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count =
        narrow_count < 0 ? std::char_traits<char>::length(narrow) + 1 : std::size_t(narrow_count);
    const auto* bytes = reinterpret_cast<const unsigned char*>(narrow);
    std::u16string out;
    for (std::size_t i = 0; i < count;) {
        if (code_page != CP_UTF8) {
            out += byte_to_1252(bytes[i++]);
            continue;
        }
        char32_t c;
        std::size_t used;
        if (!decode_utf8(bytes + i, count - i, c, used)) {
            // With this flag one malformed sequence fails the whole call before anything is
            // written to wide; otherwise it becomes U+FFFD.
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            c = 0xFFFD;
        }
        i += used;
        // Splits the value into two ten-bit halves: 0x1F600 less 0x10000 is 0xF600, giving D83D
        // and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    if (out.empty() && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (wide_size == 0)
        return int(out.size());
    if (out.size() > std::size_t(wide_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(wide, out.size());
    return int(out.size());
}

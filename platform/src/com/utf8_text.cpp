/*
 * Converts between UTF-16 and UTF-8 and checks UTF-8 text. Both validators and the conversion to
 * UTF-16 walk the text through one strict decoder, so they agree on what is malformed; they differ
 * in whether they refuse it or replace it. The conversion to UTF-8 instead stops at the first bad
 * unit, and the output then holds only the part before it.
 */
#include "utf8_text.h"

#include <cstdint>

namespace platform::com {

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

namespace {

// Decodes one sequence at `i`; returns the code point and advances `i`, or returns -1 and
// advances by one byte when the sequence is malformed.
long decode_one(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return std::uint8_t(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // A sequence needs its lead byte plus `extra` more. With lead 0xE2 and two bytes left, 2 <= 2
    // marks it as cut short.
    if (text.size() - i <= std::size_t(extra)) {
        ++i;
        return -1;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh
            // and a valid character there is not lost.
            ++i;
            return -1;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: 0xC0 0x80 decodes to 0, which is below 0x80.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += std::size_t(extra) + 1;
    return long(c);
}

} // namespace

bool utf16_to_utf8(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
            // step of `i` skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        append_utf8(out, c);
    }
    return true;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        long c = decode_one(text, i);
        if (c < 0) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            // The reverse split: 0x1F600 becomes 0xF600, whose upper bits 0x3D and lower bits
            // 0x200 give 0xD83D 0xDE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Besides the -1 of a malformed sequence this refuses 0, a zero byte.
        if (decode_one(text, i) <= 0)
            return false;
    }
    return true;
}

bool is_xml_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const long c = decode_one(text, i);
        // Surrogates need no test, as decode_one has already turned them into -1, which fails here
        // as well.
        const bool allowed =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xFFFD) || c >= 0x10000;
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace platform::com

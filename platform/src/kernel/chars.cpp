// Character classes and case mapping from the platform's own tables: Latin-1, Latin Extended-A,
// Greek and Cyrillic case pairs; digits and white space as the handheld classifies them.
#include "platform/kernel.h"

namespace {

bool is_upper(char16_t c);
bool is_lower(char16_t c);

// Maps one UTF-16 unit to one unit, range by range, and returns a character without a listed pair
// unchanged. 0xF7 is left out because it is the division sign, and 0xFF has its own case because
// its capital is at 0x178, outside Latin-1.
char16_t to_upper(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return c - 0x20;
    if (c < 0x80)
        return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // In this block capitals are even and small letters odd, so 0x101 becomes 0x100. From 0x139 to
    // 0x148 the parity is the other way round, hence the separate test.
    if (c >= 0x100 && c <= 0x137 && (c & 1))
        return c - 1;
    if (c >= 0x139 && c <= 0x148 && !(c & 1))
        return c - 1;
    if (c >= 0x14A && c <= 0x177 && (c & 1))
        return c - 1;
    if (c == 0x17A || c == 0x17C || c == 0x17E)
        return c - 1;
    // 0x3C2, the final sigma, is excluded because the code 0x20 below it, 0x3A2, is unassigned.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char16_t to_lower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c + 0x20;
    if (c < 0x80)
        return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x137 && !(c & 1))
        return c + 1;
    if (c >= 0x139 && c <= 0x148 && (c & 1))
        return c + 1;
    if (c >= 0x14A && c <= 0x177 && !(c & 1))
        return c + 1;
    if (c == 0x179 || c == 0x17B || c == 0x17D)
        return c + 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 0x20;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

bool is_upper(char16_t c) {
    return to_lower(c) != c;
}
// 0xDF has no capital in these tables, so to_upper leaves it alone and it must be named here to
// count as lower case.
bool is_lower(char16_t c) {
    return to_upper(c) != c || c == 0xDF;
}

bool is_space(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Collects flags from independent tests, so a character may get several: 'A' is upper, alphabetic
// and a hex digit, and a tab is space, blank and control. The caseless letter test must stay last,
// since it looks at the flags set before it.
WORD classify(char16_t c) {
    WORD type = 0;
    if (is_upper(c))
        type |= C1_UPPER | C1_ALPHA;
    if (is_lower(c))
        type |= C1_LOWER | C1_ALPHA;
    if (c >= u'0' && c <= u'9')
        type |= C1_DIGIT | C1_XDIGIT;
    if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
        type |= C1_XDIGIT;
    if (is_space(c))
        type |= C1_SPACE;
    if (c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x3000)
        type |= C1_BLANK;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        type |= C1_CNTRL;
    // 0xAA, 0xB5 and 0xBA are letters in the middle of a run of signs; they are kept out here so
    // that the last test can class them as alphabetic.
    if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E) ||
        (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
        (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E))
        type |= C1_PUNCT;
    // Letters of scripts without case (CJK, Arabic, Hebrew, Thai, ...) still count as letters.
    if (!(type & (C1_ALPHA | C1_DIGIT | C1_SPACE | C1_PUNCT | C1_CNTRL)) &&
        (c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xDF || (c >= 0x370 && c < 0x2000) ||
         (c >= 0x3040 && c < 0xD800) || (c >= 0xF900 && c < 0xFE00)))
        type |= C1_ALPHA;
    return type;
}

} // namespace

BOOL GetStringTypeW(DWORD info_type, LPCWSTR source, int count, WORD* types) {
    if (info_type != CT_CTYPE1 || !source || !types) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A negative count means zero-terminated text, and the terminator is classified as well: "ab"
    // fills three entries of types.
    if (count < 0) {
        count = 0;
        while (source[count])
            ++count;
        ++count;
    }
    for (int i = 0; i < count; ++i)
        types[i] = classify(source[i]);
    return TRUE;
}

// Changes exactly length units in place and does not stop at a zero. The text cannot grow, because
// each unit maps to one unit.
DWORD CharLowerBuffW(LPWSTR text, DWORD length) {
    for (DWORD i = 0; i < length; ++i)
        text[i] = to_lower(text[i]);
    return length;
}

DWORD CharUpperBuffW(LPWSTR text, DWORD length) {
    for (DWORD i = 0; i < length; ++i)
        text[i] = to_upper(text[i]);
    return length;
}

WCHAR CharLowerCharW(WCHAR c) {
    return to_lower(c);
}
WCHAR CharUpperCharW(WCHAR c) {
    return to_upper(c);
}

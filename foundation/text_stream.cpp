/*
 * Turns strings, numbers and booleans into UTF-16 and hands them to a TextOStream in one write per
 * value. The operators check discards() before any conversion, directly or through a helper, so a
 * stream that keeps nothing costs only that test. Each returns the stream, which allows chaining.
 */
#include "foundation/text_stream.h"

#include "foundation/text.h"

#include <string>

namespace liba {

namespace {

TextOStream& write_all(TextOStream& out, const std::u16string& text) {
    out.write(text.data(), text.data() + text.size());
    return out;
}

// Writes the text `make` builds, unless the stream discards it anyway.
template <class Make>
TextOStream& write_made(TextOStream& out, Make make) {
    // `make` runs at most once and before this function returns, so the lambdas may capture a
    // caller's pointer without copying its text.
    return out.discards() ? out : write_all(out, make());
}

struct BoolName {
    bool value;
    const char16_t* name;
};

// Output uses the first row whose value matches.
constexpr BoolName kBoolNames[] = {
    {true, u"true"}, {false, u"false"}, {true, u"True"}, {false, u"False"},
    {true, u"TRUE"}, {false, u"FALSE"}, {true, u"1"},    {false, u"0"},
};

} // namespace

// The text must be null-terminated, as its length is found by scanning; a discarding stream skips
// the scan.
TextOStream& operator<<(TextOStream& out, const char16_t* text) {
    if (!out.discards())
        out.write(text, text + std::char_traits<char16_t>::length(text));
    return out;
}

TextOStream& operator<<(TextOStream& out, const std::u16string& text) {
    return out.discards() ? out : write_all(out, text);
}

TextOStream& operator<<(TextOStream& out, const char* text) {
    return write_made(out, [text] { return widen(text); });
}

TextOStream& operator<<(TextOStream& out, int value) {
    return write_made(out, [value] { return widen(format_int(value)); });
}

TextOStream& operator<<(TextOStream& out, long value) {
    return write_made(out, [value] { return widen(format_long(value)); });
}

TextOStream& operator<<(TextOStream& out, unsigned value) {
    return write_made(out, [value] { return widen(format_long(long(value))); });
}

TextOStream& operator<<(TextOStream& out, double value) {
    return write_made(out, [value] { return widen(format_double(value)); });
}

TextOStream& operator<<(TextOStream& out, bool value) {
    for (const BoolName& row : kBoolNames)
        if (row.value == value)
            return out << row.name;
    return out;
}

} // namespace liba

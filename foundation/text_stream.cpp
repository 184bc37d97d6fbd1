#include "foundation/text_stream.h"

#include "foundation/text.h"

#include <string>

namespace liba {

namespace {

TextOStream& write_all(TextOStream& out, const std::u16string& text) {
    out.write(text.data(), text.data() + text.size());
    return out;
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

TextOStream& operator<<(TextOStream& out, const char16_t* text) {
    out.write(text, text + std::char_traits<char16_t>::length(text));
    return out;
}

TextOStream& operator<<(TextOStream& out, const std::u16string& text) {
    return write_all(out, text);
}

TextOStream& operator<<(TextOStream& out, const char* text) {
    return write_all(out, widen(text));
}

TextOStream& operator<<(TextOStream& out, int value) {
    return write_all(out, widen(format_int(value)));
}

TextOStream& operator<<(TextOStream& out, long value) {
    return write_all(out, widen(format_long(value)));
}

TextOStream& operator<<(TextOStream& out, unsigned value) {
    return write_all(out, widen(format_long(long(value))));
}

TextOStream& operator<<(TextOStream& out, double value) {
    return write_all(out, widen(format_double(value)));
}

TextOStream& operator<<(TextOStream& out, bool value) {
    for (const BoolName& row : kBoolNames)
        if (row.value == value)
            return out << row.name;
    return out;
}

} // namespace liba

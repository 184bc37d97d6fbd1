#include "ui/draw/font_desc.h"

#include "foundation/text.h"

#include <tuple>

namespace ui {
namespace {

// One integer: white space, an optional sign, digits. `too_large` tells that the digits went
// beyond `limit`; the value then stops growing instead of overflowing.
const char16_t* read_integer(const char16_t* p, const char16_t* last, long long limit,
                             long long& value, bool& too_large) {
    p = liba::skip_spaces(p, last);
    bool negative = false;
    if (p != last && (*p == u'-' || *p == u'+'))
        negative = *p++ == u'-';
    value = 0;
    too_large = false;
    const char16_t* digits = p;
    while (p != last && *p >= u'0' && *p <= u'9') {
        if (value <= limit)
            value = value * 10 + (*p - u'0');
        if (value > limit)
            too_large = true;
        ++p;
    }
    if (p == digits)
        return nullptr;
    if (negative)
        value = -value;
    return p;
}

} // namespace

FontDesc::FontDesc(const std::u16string& face, int size, int scale)
    : size(size), scale(scale), face(face) {}

FontDesc FontDesc::default_desc(int scale) {
    return FontDesc(u"Tahoma", 12, scale);
}

bool FontDesc::parse(const char16_t* first, const char16_t* last) {
    long long value = 0;
    bool too_large = false;
    const char16_t* p = read_integer(first, last, kMaxSize, value, too_large);
    if (!p || too_large)
        return false;
    size = int(value);
    for (bool* flag : {&bold, &italic, &underline}) {
        // Any non-zero value is true, however long: saturation keeps it non-zero.
        p = read_integer(p, last, 1, value, too_large);
        if (!p)
            return false;
        *flag = value != 0;
    }
    p = liba::skip_spaces(p, last);
    face.assign(p, last);
    return true;
}

bool operator<(const FontDesc& a, const FontDesc& b) {
    return std::tie(a.scale, a.size, a.bold, a.italic, a.underline, a.face) <
           std::tie(b.scale, b.size, b.bold, b.italic, b.underline, b.face);
}

int font_height(int size, int scale) {
    long long points = 96LL * size * scale + 36;
    return int(-(points / 72));
}

} // namespace ui

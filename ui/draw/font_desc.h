#pragma once
// A skin font description: size in points at skin scale 1, the skin scale, style flags and face.
// It is the key of the font cache.
#include <string>

namespace ui {

struct FontDesc {
    int size = 12;
    int scale = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::u16string face = u"Tahoma";

    FontDesc() = default;
    FontDesc(const std::u16string& face, int size, int scale);
    static FontDesc default_desc(int scale);

    // Reads "<size> <bold> <italic> <underline> <face>", fields separated by white space; the
    // face is the rest of the text, inner spaces included. Fields read before a failure keep
    // their new values. Sizes beyond +-kMaxSize points fail rather than overflow.
    bool parse(const char16_t* first, const char16_t* last);
    bool parse(const std::u16string& text) { return parse(text.data(), text.data() + text.size()); }

    static constexpr int kMaxSize = 1000;

    // The cache order: scale, size, the three flags (false first), then the face character by
    // character with letter case counting.
    friend bool operator<(const FontDesc& a, const FontDesc& b);
    friend bool operator==(const FontDesc& a, const FontDesc& b) { return !(a < b) && !(b < a); }
};

// The platform font height for a size: points at a fixed 96 dpi rounded to whole pixels, negative
// (a character height); a negative size gives a positive cell height.
int font_height(int size, int scale);

} // namespace ui

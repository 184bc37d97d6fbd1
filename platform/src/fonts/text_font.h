#pragma once
// The font object behind an HFONT: its description, its face and the characters rendered so far.
#include "../gdi/gdi_objects.h"
#include "face.h"
#include "platform/gdi_text.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::fonts {

class TextFont : public gdi::FontObject {
public:
    TextFont(const LOGFONTW& description, std::unique_ptr<Face> face);

    const LOGFONTW& description() const override { return description_; }
    bool underline() const { return description_.lfUnderline != 0; }
    const FaceMetrics& metrics() const { return face_->metrics(); }
    int cell_height() const { return metrics().ascent + metrics().descent; }

    // Calls on one font are serialised by this lock; glyph() and width() need it held.
    std::mutex& mutex() { return mutex_; }
    // Control characters neither draw nor advance.
    const Glyph& glyph(char32_t code);
    // The advance sum of UTF-16 text, surrogate pairs taken together.
    int width(const char16_t* text, std::size_t length);

private:
    LOGFONTW description_;
    std::unique_ptr<Face> face_;
    std::mutex mutex_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// The font a DC draws with when none is selected.
std::shared_ptr<TextFont> default_font();

// Reads one code point at text[i] and moves i past it; a lone surrogate reads as U+FFFD.
char32_t next_code_point(const char16_t* text, std::size_t length, std::size_t& i);

} // namespace platform::fonts

#pragma once
// Breaking text into the lines DrawText shows: line feeds, word breaks and end ellipses.
#include "text_font.h"

#include <string>
#include <vector>

namespace platform::fonts {

struct TextLine {
    std::u16string text;
    int width = 0;
};

// The lines of `text` for a DrawText format and a rectangle width; the font's lock is held by the
// caller. There is always at least one line.
std::vector<TextLine> layout_text(TextFont& font, const std::u16string& text, UINT format,
                                  int width);

} // namespace platform::fonts

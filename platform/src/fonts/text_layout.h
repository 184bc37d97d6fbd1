#pragma once
// Breaking text into the lines DrawText shows: line feeds, word breaks and end ellipses.
#include "text_font.h"

#include <string>
#include <vector>

namespace platform::fonts {

// A DrawText format bit of the platform's own (the value of the handheld's DT_EDITCONTROL): with
// DT_WORDBREAK a word wider than the line is broken too, after its last backslash or slash that
// fits, else after its last character that fits, so that all of it shows. Its message boxes use
// it for paths.
inline constexpr UINT kBreakLongWords = 0x2000u;

struct TextLine {
    std::u16string text;
    int width = 0;
};

// The lines of `text` for a DrawText format and a rectangle width; the font's lock is held by the
// caller. There is always at least one line.
std::vector<TextLine> layout_text(TextFont& font, const std::u16string& text, UINT format,
                                  int width);

} // namespace platform::fonts

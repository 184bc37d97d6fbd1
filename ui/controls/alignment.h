#pragma once
// The skin's alignment texts: "HAlignment" for each line of a text or picture across its
// rectangle, "VAlignment" for the text block down it. Buttons, frames and pictures read the same
// tables; the values are the alignment indexes that text drawing takes.
#include <string_view>

namespace ui {

inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignCenter = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignTop = 0;
inline constexpr int kAlignVCenter = 1;
inline constexpr int kAlignBottom = 2;

// "LEFT", "CENTER", "RIGHT", exactly (case matters); any other text keeps `current`.
int horizontal_alignment_by_name(std::u16string_view text, int current);
// "TOP", "VCENTER", "BOTTOM", exactly; any other text keeps `current`.
int vertical_alignment_by_name(std::u16string_view text, int current);

} // namespace ui

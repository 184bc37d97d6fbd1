#pragma once
// A platform font made from a skin font description, with the metrics read from it, shared
// through a use-counted holder.
#include "platform/gdi.h"
#include "ui/draw/font_desc.h"
#include "ui/draw/shared_holder.h"

#include <array>
#include <cstdint>

namespace ui {

// Pixel heights of small fonts, by size x scale from 0 to 19.
inline constexpr std::array<int, 20> small_font_heights = {0,  1,  3,  4,  6,  7,  8,  10, 11, 12,
                                                           14, 15, 16, 18, 19, 20, 21, 23, 24, 25};

// The (negative) character height asked of the platform for a size at a scale.
LONG measured_font_height(int size, int scale);

class MeasuredFont {
public:
    // A description of size 0 makes no platform font. Otherwise the font is made, its making is
    // logged with the time it took, and its metrics are read on the screen; failures are logged
    // and leave the font or the metrics at none and 0.
    explicit MeasuredFont(const FontDesc& desc);
    ~MeasuredFont();
    MeasuredFont(const MeasuredFont&) = delete;
    MeasuredFont& operator=(const MeasuredFont&) = delete;

    HFONT font = nullptr;
    FontDesc desc;
    std::int32_t descent = 0;
    std::int32_t height = 0;
    std::int32_t internal_leading = 0;
};

class FontHolder : public SharedHolder<MeasuredFont> {
public:
    // Shares the default font.
    FontHolder();
    explicit FontHolder(MeasuredFont* font) : SharedHolder(font) {}
};

// The font of the description with face "Empty", size 0 and scale 1: no platform font. Made on
// first use and kept until the program ends.
const FontHolder& default_font();

} // namespace ui

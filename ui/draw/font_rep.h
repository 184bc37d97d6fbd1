#pragma once
// One platform font made from a skin font description; the font object dies with it.
#include "platform/gdi.h"
#include "ui/draw/canvas.h"
#include "ui/draw/colour.h"
#include "ui/draw/font_desc.h"
#include "ui/draw/point.h"

#include <string>

namespace ui {

class FontRep {
public:
    // A font that cannot be created is logged and left out; drawing then uses the DC's font.
    explicit FontRep(const FontDesc& desc);
    ~FontRep();
    FontRep(const FontRep&) = delete;
    FontRep& operator=(const FontRep&) = delete;

    HFONT font() const { return font_; }

    // One line into (position, position + size), clipped to it, in the skin's alignment indexes
    // (0 left/top, 1 centre, 2 right/bottom); DT_SINGLELINE is always added. Returns 0.
    int draw_text(Canvas& canvas, Colour colour, const std::u16string& text, Point position,
                  Point size, int horizontal, int vertical, UINT extra_flags) const;

private:
    HFONT font_ = nullptr;
};

} // namespace ui

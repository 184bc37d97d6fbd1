#pragma once
// A colour as four bytes: red, green, blue, alpha.
#include "platform/gdi_types.h"

#include <cstdint>

namespace ui {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    // The platform's colour value; alpha has no place in it.
    COLORREF colorref() const { return RGB(red, green, blue); }
    friend constexpr bool operator==(Colour a, Colour b) = default;
};

} // namespace ui

#pragma once
// Fades: a run of pixels changed in place to about k/16 of its value, k from 0 (black) to 16
// (unchanged). Pixels are worked two to an aligned 32-bit word; an unaligned first or last pixel
// is done alone.
#include "ui/draw/pixel16.h"

#include <array>
#include <cstdint>

namespace ui {

using FadeFunction = void (*)(Pixel16* first, Pixel16* last);

inline constexpr int kFadeLevels = 17;
const std::array<FadeFunction, kFadeLevels>& fade_table();

// Level k of one pixel with lift 0x0861, or of two pixels in one word with lift 0x08610861
// (adding 0x0861 adds red 1, green 3, blue 1 to a pixel).
template <int Level>
constexpr std::uint32_t fade_value(std::uint32_t p, std::uint32_t lift) {
    static_assert(Level >= 0 && Level <= 16);
    if constexpr (Level == 0)
        return 0;
    else if constexpr (Level == 1)
        return sixteenth(p);
    else if constexpr (Level == 2)
        return eighth(p);
    else if constexpr (Level == 3)
        return quarter(p) - sixteenth(p);
    else if constexpr (Level == 4)
        return quarter(p);
    else if constexpr (Level == 5)
        return quarter(p) + sixteenth(p) + lift;
    else if constexpr (Level == 6)
        return half(p) - eighth(p);
    else if constexpr (Level == 7)
        return half(p) - sixteenth(p);
    else if constexpr (Level == 8)
        return half(p);
    else if constexpr (Level == 9)
        return half(p) + sixteenth(p) + lift;
    else if constexpr (Level == 10)
        return half(p) + eighth(p) + lift;
    else if constexpr (Level == 11)
        return half(p) + eighth(p) + sixteenth(p) + lift;
    else if constexpr (Level == 12)
        return p - quarter(p);
    else if constexpr (Level == 13)
        return p - quarter(p) + sixteenth(p);
    else if constexpr (Level == 14)
        return p - eighth(p);
    else if constexpr (Level == 15)
        return p - sixteenth(p);
    else
        return p;
}

} // namespace ui

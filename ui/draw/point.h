#pragma once
// A position or size in form client pixels.
#include <cstdint>

namespace ui {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr bool operator==(Point a, Point b) = default;
};

} // namespace ui

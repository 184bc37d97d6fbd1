#include "voice/twiddle_tables.h"

#include <cmath>
#include <numbers>

namespace voice {

namespace {

TwiddleTables build_tables() {
    constexpr double one = 33554432.0; // 2^25
    TwiddleTables t{};
    for (int i = 0; i < 256; ++i) {
        double angle = i * std::numbers::pi / 256;
        t.cos[i] = static_cast<int32_t>(std::cos(angle) * one);
        t.sin[i] = static_cast<int32_t>(std::sin(angle) * one);
    }
    // The axis points are exact whatever the math library rounds to.
    t.cos[0] = 33554432;
    t.sin[0] = 0;
    t.cos[128] = 0;
    t.sin[128] = 33554432;
    return t;
}

} // namespace

const TwiddleTables& twiddle_tables() {
    static const TwiddleTables tables = build_tables();
    return tables;
}

} // namespace voice

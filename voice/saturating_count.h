#pragma once
// Sample counters that run for as long as the program listens: they stop at the largest value
// instead of wrapping round to negative numbers.
#include <cstdint>
#include <limits>

namespace voice {

// count + added, held at INT32_MAX; `added` is never negative.
inline int32_t saturating_add(int32_t count, int32_t added) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    return added > kMax - count ? kMax : count + added;
}

} // namespace voice

#pragma once
#include "platform/types.h"

#include <cstdint>

namespace platform {

// Milliseconds on the clock behind GetTickCount and timed waits (64-bit, never wraps).
std::uint64_t now_ms();
// True while the test clock is in use: timed waits then sleep until the clock is advanced.
bool test_clock_active();

} // namespace platform

#pragma once
// Hooks for tests: an injectable clock. Not part of the handheld's interface.
#include "platform/types.h"

// Replaces the monotonic clock behind GetTickCount and every timed wait by a test clock that
// starts at `start_ms` and moves only through PlatformTest_AdvanceClock.
PLATFORM_API void PlatformTest_UseTestClock(DWORD start_ms);
// Moves the test clock forward and wakes every wait whose time-out has passed.
PLATFORM_API void PlatformTest_AdvanceClock(DWORD ms);
// Returns to the monotonic clock.
PLATFORM_API void PlatformTest_UseRealClock();

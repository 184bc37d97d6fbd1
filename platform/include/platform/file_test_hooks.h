#pragma once
// Hooks for tests: a store that is nearly full. Not part of the handheld's interface.
#include "platform/types.h"

// From now on GetDiskFreeSpaceExW reports at most `bytes` free on every volume; ~0 lifts the
// limit.
PLATFORM_API void PlatformTest_LimitFreeSpace(ULONGLONG bytes);

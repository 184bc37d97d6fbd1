#pragma once
// Hooks for tests: the memory status read from a file of the host in the format of /proc/meminfo.
// Not part of the handheld's interface.
#include "platform/types.h"

// A host path to read instead of /proc/meminfo; null returns to /proc/meminfo. Either way the
// next status reads the file afresh.
PLATFORM_API void PlatformTest_UseMeminfo(const char* host_path);

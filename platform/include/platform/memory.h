#pragma once
// Memory status of the machine. Sizes are 32-bit as on the handheld: a larger machine reports
// 0xFFFFFFFF rather than a wrapped value.
#include "platform/types.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad; // percent of physical memory in use
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

PLATFORM_API void GlobalMemoryStatus(LPMEMORYSTATUS status);

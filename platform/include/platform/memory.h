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

// What the system reads about the machine's memory layout. The page size comes from the device's
// settings ("page_size", a power of two from 1024 to 65536; 4096 otherwise).
struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwAllocationGranularity;
    DWORD dwNumberOfProcessors;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

PLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);

#pragma once
// Memory status of the machine and the local heap. Sizes are 32-bit as on the handheld: a larger
// machine reports 0xFFFFFFFF rather than a wrapped value.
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

// ---- the local heap ----
// A block's handle is its first byte, movable or not, so it is written through directly.
using HLOCAL = HANDLE;
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u

// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had; unknown flags are refused.
PLATFORM_API HLOCAL LocalAlloc(UINT flags, UINT bytes);
// The size asked for; 0 (ERROR_INVALID_HANDLE) for anything that is not a live block.
PLATFORM_API UINT LocalSize(HLOCAL block);
// Null when freed; the handle itself back when it is not a live block.
PLATFORM_API HLOCAL LocalFree(HLOCAL block);

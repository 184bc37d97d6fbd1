#pragma once
// What the handheld says about itself: its platform type, maker's text, operating system version
// and processor, and the system parameters that programs read (work area, input panel).
#include "platform/window_types.h"

// SystemParametersInfoW actions.
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_SETSIPINFO 0x00E0
#define SPI_GETSIPINFO 0x00E1
#define SPI_GETPLATFORMTYPE 257
#define SPI_GETOEMINFO 258

// SPI_GETPLATFORMTYPE and SPI_GETOEMINFO: `size` is the buffer's size in bytes and `param` a
// WCHAR buffer; the text is cut to fit. SPI_GETWORKAREA: `param` is a RECT. Other actions fail
// with ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL SystemParametersInfoW(UINT action, UINT size, LPVOID param, UINT win_ini);

#define VER_PLATFORM_WIN32_CE 3

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// dwOSVersionInfoSize must hold the structure's size.
PLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_STRONGARM 2577

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

PLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);

#pragma once
// Display orientation settings: the record and codes of ChangeDisplaySettingsEx. The entry point
// itself is bound by name from "coredll.dll" (GetProcAddressW), so a device without it is
// handled by the caller.
#include "platform/types.h"

#define DM_BITSPERPEL 0x00040000u
#define DM_PELSWIDTH 0x00080000u
#define DM_PELSHEIGHT 0x00100000u
#define DM_DISPLAYORIENTATION 0x00800000u
#define DM_DISPLAYQUERYORIENTATION 0x01000000u

#define DMDO_0 0
#define DMDO_90 1
#define DMDO_180 2
#define DMDO_270 4

#define CDS_TEST 0x00000002u
#define CDS_RESET 0x40000000u

#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_NOTUPDATED (-3)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

// The display mode record; callers zero it and set dmSize to sizeof(DEVMODEW) (192, the full
// record), then the fields they name in dmFields.
struct DEVMODEW {
    WCHAR dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    BYTE dmReserved1[92];
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmReserved2[2];
    DWORD dmDisplayOrientation;
};
static_assert(sizeof(DEVMODEW) == 192);

// ChangeDisplaySettingsEx(device name, mode, window, flags, parameter) -> DISP_CHANGE_*.
// The device's: no device name and a full record, else DISP_CHANGE_BADPARAM. CDS_TEST with
// dmFields DM_DISPLAYORIENTATION reports the current DMDO_* (DM_DISPLAYQUERYORIENTATION the
// other turns the display takes); flags 0 or CDS_RESET with DM_DISPLAYORIENTATION turns the
// screen; other fields DISP_CHANGE_BADMODE, other flags DISP_CHANGE_BADFLAGS, and
// DISP_CHANGE_FAILED without a device.
using CHANGEDISPLAYSETTINGSEX = LONG (*)(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags,
                                         LPVOID parameter);

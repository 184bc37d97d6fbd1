#pragma once
// Power and the display: the display driver's power escapes (ExtEscape on a display DC), the
// system idle timer that keeps the device from suspending, and the battery and external power.
// All of them are the device's: without a device the escapes are unsupported, the power status
// fails and the idle timer is not reset.
#include "platform/kernel.h"
#include "platform/window_types.h"

// Escapes: QUERYESCSUPPORT takes a 4-byte escape number and answers > 0 when it is supported.
#define QUERYESCSUPPORT 8
#define SETPOWERMANAGEMENT 6147
#define GETPOWERMANAGEMENT 6148

// VIDEO_POWER_MANAGEMENT.PowerState
#define VideoPowerOn 1
#define VideoPowerStandBy 2
#define VideoPowerSuspend 3
#define VideoPowerOff 4

struct VIDEO_POWER_MANAGEMENT {
    ULONG Length; // 12
    ULONG DPMSVersion;
    ULONG PowerState;
};
static_assert(sizeof(VIDEO_POWER_MANAGEMENT) == 12);

// > 0 on success, 0 for an escape the driver does not implement, < 0 on failure.
PLATFORM_API int ExtEscape(HDC dc, int escape, int input_size, LPCSTR input, int output_size,
                           LPSTR output);

// Tells the power manager that the user (or a program acting for him) is active. Resets within a
// second of the last one that reached the device are not sent again.
PLATFORM_API void SystemIdleTimerReset();

// ACLineStatus
#define AC_LINE_OFFLINE 0
#define AC_LINE_ONLINE 1
#define AC_LINE_UNKNOWN 255
// BatteryFlag
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80
#define BATTERY_FLAG_UNKNOWN 0xFF
#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu
#define BATTERY_CHEMISTRY_LION 0x04
#define BATTERY_CHEMISTRY_UNKNOWN 0xFF

struct SYSTEM_POWER_STATUS_EX2 {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE Reserved1;
    DWORD BatteryLifeTime;
    DWORD BatteryFullLifeTime;
    BYTE Reserved2;
    BYTE BackupBatteryFlag;
    BYTE BackupBatteryLifePercent;
    BYTE Reserved3;
    DWORD BackupBatteryLifeTime;
    DWORD BackupBatteryFullLifeTime;
    DWORD BatteryVoltage; // millivolts
    DWORD BatteryCurrent;
    DWORD BatteryAverageCurrent;
    DWORD BatteryAverageInterval;
    DWORD BatterymAHourConsumed;
    DWORD BatteryTemperature;
    DWORD BackupBatteryVoltage;
    BYTE BatteryChemistry;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == 56);

// Fills up to `size` bytes of the status; `update` asks for a fresh reading. The number of bytes
// filled, or 0 on failure (no device, a null block).
PLATFORM_API DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD size,
                                           BOOL update);

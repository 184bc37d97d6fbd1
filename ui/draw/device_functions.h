#pragma once
// Optional system entry points of "coredll.dll", bound by name, with fallbacks where the device
// lacks them, and the display rotation they report.
#include "platform/display_settings.h"
#include "platform/library.h"

namespace ui {

using AllKeysFunction = BOOL (*)(BOOL all_keys);
using SetKModeFunction = BOOL (*)(BOOL kernel_mode);

class DeviceFunctions {
public:
    struct Entries {
        AllKeysFunction all_keys = nullptr;
        SetKModeFunction set_kmode = nullptr;
        CHANGEDISPLAYSETTINGSEX change_display_settings = nullptr;
    };

    // The process's bindings, made on the first call and kept until the program ends.
    static DeviceFunctions& instance();

    // Binds from "coredll.dll" for this device's class.
    DeviceFunctions();
    // The given entry points as a library would offer them (none: missing), for the given device
    // class; nothing is loaded.
    DeviceFunctions(const Entries& offered, int device_class);
    virtual ~DeviceFunctions();
    DeviceFunctions(const DeviceFunctions&) = delete;
    DeviceFunctions& operator=(const DeviceFunctions&) = delete;

    HMODULE module = nullptr;
    AllKeysFunction all_keys = nullptr;
    SetKModeFunction set_kmode = nullptr; // no fallback: none when the device lacks it
    CHANGEDISPLAYSETTINGSEX change_display_settings = nullptr;

private:
    void bind(const Entries& offered, int device_class);
};

// Devices whose display reports its orientation a quarter turn off.
bool display_turned_a_quarter(int device_class);

// Keeps the flag and returns the one it replaced (FALSE at first).
BOOL all_keys_fallback(BOOL all_keys);
// Answers for a display fixed at DMDO_0: queries report DMDO_0 and only DMDO_0 may be set.
LONG change_display_settings_fallback(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags,
                                      LPVOID parameter);
// Calls the saved ChangeDisplaySettingsEx with the orientation turned a quarter forward when
// setting and turns the reported one back when querying. The caller's record keeps the
// orientation it asked for.
LONG rotated_change_display_settings(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags,
                                     LPVOID parameter);

// The display's rotation in quarter turns, 0 to 3; 0 when it cannot be asked.
int display_rotation(const DeviceFunctions& functions);
int display_rotation();

} // namespace ui

#include "ui/draw/device_functions.h"

#include "ui/draw/device_class.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace ui {
namespace {

constexpr WORD kFullRecord = sizeof(DEVMODEW);

std::atomic<BOOL> kept_all_keys{FALSE};
// The ChangeDisplaySettingsEx the rotation fix-up calls.
std::atomic<CHANGEDISPLAYSETTINGSEX> saved_change_display_settings{nullptr};

// Entry points come back untyped; void (*)() is the neutral function type to convert through.
template <class Function>
Function bound(HMODULE module, const char16_t* name) {
    // A library that did not load yields null for each name, which leads to the same fallbacks as
    // a missing entry.
    FARPROC entry = module ? GetProcAddressW(module, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
}

// Values other than the four orientations pass through unchanged.
DWORD quarter_forward(DWORD orientation) {
    switch (orientation) {
    case DMDO_0:
        return DMDO_90;
    case DMDO_90:
        return DMDO_180;
    case DMDO_180:
        return DMDO_270;
    case DMDO_270:
        return DMDO_0;
    default:
        return orientation;
    }
}

// The exact inverse of quarter_forward, so a value set and then queried comes back as the caller
// gave it.
DWORD quarter_back(DWORD orientation) {
    switch (orientation) {
    case DMDO_0:
        return DMDO_270;
    case DMDO_90:
        return DMDO_0;
    case DMDO_180:
        return DMDO_90;
    case DMDO_270:
        return DMDO_180;
    default:
        return orientation;
    }
}

} // namespace

DeviceFunctions& DeviceFunctions::instance() {
    static DeviceFunctions functions;
    return functions;
}

DeviceFunctions::DeviceFunctions() {
    module = LoadLibraryW(u"coredll.dll");
    Entries offered;
    offered.all_keys = bound<AllKeysFunction>(module, u"AllKeys");
    offered.set_kmode = bound<SetKModeFunction>(module, u"SetKMode");
    offered.change_display_settings =
        bound<CHANGEDISPLAYSETTINGSEX>(module, u"ChangeDisplaySettingsEx");
    // The device class is settled here, as it decides whether the display call gets wrapped.
    bind(offered, device_class());
}

DeviceFunctions::DeviceFunctions(const Entries& offered, int device_class) {
    bind(offered, device_class);
}

DeviceFunctions::~DeviceFunctions() {
    // Stays null when the entries were handed in, so there is nothing to free.
    if (module)
        FreeLibrary(module);
}

void DeviceFunctions::bind(const Entries& offered, int device_class) {
    all_keys = offered.all_keys ? offered.all_keys : &all_keys_fallback;
    set_kmode = offered.set_kmode;
    change_display_settings = offered.change_display_settings ? offered.change_display_settings
                                                              : &change_display_settings_fallback;
    // Runs after the fallback is chosen, so the saved pointer is never null here and may be the
    // fallback itself. In that case its DMDO_0 is reported as DMDO_270, and DMDO_270 is the one
    // orientation that can be set. The pointer is shared by all instances: the last binding for a
    // turned class wins.
    if (display_turned_a_quarter(device_class)) {
        saved_change_display_settings.store(change_display_settings);
        change_display_settings = &rotated_change_display_settings;
    }
}

bool display_turned_a_quarter(int device_class) {
    // The numbers are those of the device table in device_class.cpp and must change with it.
    switch (device_class) {
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

BOOL all_keys_fallback(BOOL all_keys) {
    // One atomic step, so concurrent callers each get the value they replaced.
    return kept_all_keys.exchange(all_keys);
}

LONG change_display_settings_fallback(LPCWSTR, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
    // The size is checked before other fields are touched, since a shorter record may not contain
    // the orientation.
    if (!mode || mode->dmSize < kFullRecord)
        return DISP_CHANGE_BADPARAM;
    // Flags are compared whole, so CDS_TEST combined with another flag ends in
    // DISP_CHANGE_BADFLAGS.
    if (flags == CDS_TEST) {
        if (mode->dmFields != DM_DISPLAYQUERYORIENTATION && mode->dmFields != DM_DISPLAYORIENTATION)
            return DISP_CHANGE_FAILED;
        mode->dmDisplayOrientation = DMDO_0;
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (flags == CDS_RESET)
        return mode->dmFields == DM_DISPLAYORIENTATION && mode->dmDisplayOrientation == DMDO_0
                   ? DISP_CHANGE_SUCCESSFUL
                   : DISP_CHANGE_FAILED;
    return DISP_CHANGE_BADFLAGS;
}

LONG rotated_change_display_settings(LPCWSTR device, DEVMODEW* mode, HWND window, DWORD flags,
                                     LPVOID parameter) {
    if (!mode || mode->dmSize < kFullRecord)
        return DISP_CHANGE_BADPARAM;
    CHANGEDISPLAYSETTINGSEX saved = saved_change_display_settings.load();
    if (!saved)
        return DISP_CHANGE_FAILED;
    // Only a record asking for orientation alone is turned; other requests go through with their
    // values as given.
    const bool orientation = mode->dmFields == DM_DISPLAYORIENTATION;
    // The whole record the caller handed over, driver data included.
    const std::size_t size = std::size_t(mode->dmSize) + mode->dmDriverExtra;
    // Rounded up to whole units, which also gives the copy suitable alignment: with 16-byte units,
    // 200 bytes need 215 / 16 = 13 units.
    std::vector<std::max_align_t> storage((size + sizeof(std::max_align_t) - 1) /
                                          sizeof(std::max_align_t));
    auto* copy = reinterpret_cast<DEVMODEW*>(storage.data());
    std::memcpy(copy, mode, size);
    // A request for DMDO_0 reaches the driver as DMDO_90.
    if (orientation && flags == CDS_RESET)
        copy->dmDisplayOrientation = quarter_forward(copy->dmDisplayOrientation);
    const LONG result = saved(device, copy, window, flags, parameter);
    // A driver's answer of DMDO_90 is reported to the caller as DMDO_0.
    if (orientation && flags == CDS_TEST)
        copy->dmDisplayOrientation = quarter_back(copy->dmDisplayOrientation);
    // The caller's record is still unmodified here, so it supplies the orientation first asked for
    // before the copy overwrites it.
    if (orientation && flags == CDS_RESET)
        copy->dmDisplayOrientation = mode->dmDisplayOrientation;
    std::memcpy(mode, copy, size);
    return result;
}

int display_rotation(const DeviceFunctions& functions) {
    if (!functions.change_display_settings)
        return 0;
    DEVMODEW mode{};
    mode.dmSize = kFullRecord;
    // Exactly this field with CDS_TEST is what both the fallback and the rotating wrapper accept
    // as an orientation query.
    mode.dmFields = DM_DISPLAYORIENTATION;
    if (functions.change_display_settings(nullptr, &mode, nullptr, CDS_TEST, nullptr) !=
        DISP_CHANGE_SUCCESSFUL)
        return 0;
    switch (mode.dmDisplayOrientation) {
    case DMDO_90:
        return 1;
    case DMDO_180:
        return 2;
    case DMDO_270:
        return 3;
    default:
        return 0;
    }
}

int display_rotation() {
    return display_rotation(DeviceFunctions::instance());
}

} // namespace ui

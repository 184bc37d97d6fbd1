/*
 * Hooks the touch panel driver, calibrates it and passes its samples on to the recorder and to the
 * mouse input. The driver has to be loaded first, since installing fails without its handle.
 * Installing stores the callback, enables and calibrates the panel, then starts a thread whose
 * hidden window repeats the last two steps when the display is reset. Both paths take the same
 * lock. The callback itself takes no lock and keeps the pen state in a separate object.
 */
#include "recorder/touch_hook.h"

#include "recorder/calibration.h"
#include "recorder/macro_recording.h"
#include "recorder/touch_callback.h"

#include "foundation/log.h"
#include "foundation/registry.h"

#include "platform/display_settings.h"
#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/system.h"
#include "platform/window.h"

#include <mutex>
#include <string>

namespace stepcaster {
namespace {

constexpr char16_t kTouchKey[] = u"HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\TOUCH";
constexpr std::size_t kLongestIni = 64 * 1024;

// The lock keeps an installation and a re-hook from the window thread apart. The callback is kept
// here because each re-hook hands it to the driver again.
struct Hook {
    std::mutex lock;
    HMODULE driver = nullptr;
    PFN_TOUCH_PANEL_CALLBACK callback = nullptr;
    bool installed = false;
};

Hook& hook() {
    static Hook* h = new Hook; // the orientation thread outlives static destruction
    return *h;
}

// A returned length of MAX_PATH means the path did not fit, so the result is empty rather than a
// cut-off name.
std::u16string own_path() {
    WCHAR path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::u16string(path, n < MAX_PATH ? n : 0);
}

std::string narrow(const std::u16string& text) {
    std::string out(text.size() * 2 + 1, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(),
                                      int(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? std::size_t(n) : 0);
    return out;
}

// A missing file and a failed read both give an empty string, so calibration still goes ahead.
// Text past 64 KiB is left unread.
std::string read_ini() {
    const std::u16string path = own_path() + u".ini";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text(kLongestIni, '\0');
    DWORD read = 0;
    if (!ReadFile(file, text.data(), DWORD(text.size()), &read, nullptr))
        read = 0;
    CloseHandle(file);
    text.resize(read);
    return text;
}

DWORD display_orientation() {
    static const auto change = reinterpret_cast<CHANGEDISPLAYSETTINGSEX>(
        GetProcAddressW(LoadLibraryW(u"coredll.dll"), u"ChangeDisplaySettingsEx"));
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    // CDS_TEST makes this a query: the orientation is filled in and the mode stays as it is. If
    // the function is missing or refuses, the screen counts as unturned.
    if (!change || change(nullptr, &mode, nullptr, CDS_TEST, nullptr) != DISP_CHANGE_SUCCESSFUL)
        return DMDO_0;
    return mode.dmDisplayOrientation;
}

bool apply_calibration(HMODULE driver) {
    std::u16string data;
    if (!os::reg_read_string(kTouchKey, u"CalibrationData", data)) {
        os::log_stream() << "Stepcaster: the touch panel has no CalibrationData\n";
        return false;
    }
    WCHAR oem[128] = {};
    if (!SystemParametersInfoW(SPI_GETOEMINFO, sizeof oem, oem, 0))
        oem[0] = 0;
    std::optional<Calibration> calibration =
        calibration_for(data.substr(0, 999), display_orientation(), GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN), read_ini(), narrow(oem));
    if (!calibration) {
        os::log_stream() << "Stepcaster: the touch panel's CalibrationData is not five pairs\n";
        return false;
    }
    auto set = reinterpret_cast<PFN_TOUCH_PANEL_SET_CALIBRATION>(
        GetProcAddressW(driver, u"TouchPanelSetCalibration"));
    if (!set)
        return false;
    CalibrationPoints& screen = calibration->screen;
    CalibrationPoints& raw = calibration->raw;
    return set(5, screen.x.data(), screen.y.data(), raw.x.data(), raw.y.data()) != FALSE;
}

// Callers hold the hook's lock. Orientation and screen size are read afresh on each run, which is
// why a turn of the screen needs the whole sequence again.
bool enable_touch_hook() {
    Hook& h = hook();
    if (!h.driver)
        return false;
    auto enable =
        reinterpret_cast<PFN_TOUCH_PANEL_ENABLE>(GetProcAddressW(h.driver, u"TouchPanelEnable"));
    if (!enable || !enable(h.callback))
        return false;
    return apply_calibration(h.driver);
}

LRESULT orientation_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SETTINGCHANGE && wparam == SETTINGCHANGE_RESET) {
        std::lock_guard<std::mutex> guard(hook().lock);
        enable_touch_hook();
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

DWORD orientation_thread(LPVOID) {
    WNDCLASSW window_class{};
    window_class.style = 11;
    window_class.lpfnWndProc = &orientation_procedure;
    window_class.lpszClassName = u"ChangeOrientationModeMonitor";
    RegisterClassW(&window_class);
    // Zero-sized and not shown, but a top-level window, because WM_SETTINGCHANGE is broadcast to
    // those. It belongs to this thread, so the loop below must run here.
    HWND window = CreateWindowExW(0, u"ChangeOrientationModeMonitor", u"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

// The driver thread's own state.
TouchCallbackState g_callback_state;

} // namespace

void load_touch_driver() {
    hook().driver = LoadLibraryW(u"\\Windows\\touch.dll");
}

bool install_touch_hook(PFN_TOUCH_PANEL_CALLBACK callback) {
    Hook& h = hook();
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.installed)
        return true;
    // Stored before enabling, because enable_touch_hook passes on the stored pointer.
    h.callback = callback;
    if (!enable_touch_hook())
        return false;
    h.installed = true;
    HANDLE thread = CreateThread(nullptr, 0, &orientation_thread, nullptr, 0, nullptr);
    // Closing the handle does not end the thread.
    if (thread)
        CloseHandle(thread);
    return true;
}

BOOL touch_callback(DWORD flags, INT x, INT y) {
    const TouchOutcome out = g_callback_state.take(flags, x, y);
    // A drag's moves have record false, so the recorder gets pen-down and pen-up samples while the
    // moves are just injected.
    if (out.record)
        MacroRecording::feed_current(out.x, out.y, flags, GetTickCount());
    if (out.mouse)
        mouse_event(out.mouse, absolute_coordinate(out.x, GetSystemMetrics(SM_CXSCREEN)),
                    absolute_coordinate(out.y, GetSystemMetrics(SM_CYSCREEN)), 0, 0);
    return TRUE;
}

} // namespace stepcaster

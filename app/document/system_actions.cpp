/*
 * Carries out device and shell actions: settings applets, the Today screen, display power,
 * rotation and closing a task. device_model turns the maker's text into a small code, and the two
 * settings functions switch on that code to pick a program or applet. Rotation binds its system
 * function by name at run time, since a device may lack it. Closing a task first identifies the
 * window and its program, because the shell must be minimised rather than closed.
 */
#include "app/document/system_actions.h"
#include "app/document/power.h"

#include "foundation/dynamic_library.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/text.h"

#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/system.h"
#include "platform/window.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

using liba::operator<<;

namespace {

constexpr const char16_t* kDesktopClass = u"DesktopExplorerWindow";
constexpr const char16_t* kDesktopTitle = u"Desktop";
constexpr const char16_t* kShellProgram = u"\\windows\\shell32.exe";
constexpr UINT kOemInfoBytes = 200;
constexpr DWORD kModulePathChars = 260;

// Gives null for a null module or a missing export, so the caller must test the result before
// calling it.
template <class Function>
Function bound(HMODULE module, const char16_t* name) {
    FARPROC entry = module ? GetProcAddressW(module, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
}

bool contains(const std::u16string& text, std::u16string_view part) {
    return text.find(part) != std::u16string::npos;
}

bool is_desktop(HWND window) {
    // Zeroed arrays mean a failed read leaves an empty string, which matches neither constant.
    // Both class and title must match.
    std::array<char16_t, 64> class_name{};
    std::array<char16_t, 64> title{};
    GetClassNameW(window, class_name.data(), int(class_name.size()));
    GetWindowTextW(window, title.data(), int(title.size()));
    return std::u16string(class_name.data()) == kDesktopClass &&
           std::u16string(title.data()) == kDesktopTitle;
}

// The handheld path of the program that owns the window; empty when it cannot be read.
std::u16string window_program(HWND window) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(window, &process_id);
    if (process_id == 0)
        return u"";
    HANDLE process = OpenProcess(0, FALSE, process_id);
    if (!process)
        return u"";
    // One element more than the length passed on, so the path stays terminated even when it fills
    // the limit.
    std::array<char16_t, kModulePathChars + 1> path{};
    const DWORD length =
        GetModuleFileNameW(reinterpret_cast<HMODULE>(process), path.data(), kModulePathChars);
    CloseHandle(process);
    return length == 0 ? std::u16string()
                       : std::u16string(path.data(), std::min(length, kModulePathChars));
}

} // namespace

// The maker's family is matched first, then the model within it. "hp iPAQ h5000" is upper-cased
// and gives 5, while an iPAQ with no listed model returns 0 at once without trying the later
// families. These codes are the case labels in open_back_light_settings and open_power_settings,
// so change them together.
std::int32_t device_model_of(std::u16string oem_text) {
    const std::u16string text = liba::to_upper(oem_text);
    if (contains(text, u"IPAQ")) {
        if (contains(text, u"H3100"))
            return 1;
        if (contains(text, u"H3600"))
            return 2;
        if (contains(text, u"H3800"))
            return 3;
        if (contains(text, u"H3900"))
            return 4;
        if (contains(text, u"HP") && contains(text, u"H5000"))
            return 5;
        return 0;
    }
    if (contains(text, u"JORNADA")) {
        if (contains(text, u"540"))
            return 6;
        if (contains(text, u"565"))
            return 7;
        return 0;
    }
    if (contains(text, u"POCKET PC")) {
        if (contains(text, u"J670"))
            return 8;
        if (contains(text, u"J710"))
            return 9;
        return 0;
    }
    if (contains(text, u"LOOX"))
        return 10;
    if (contains(text, u"PW10B1") || contains(text, u"PW10A1"))
        return 11;
    if (contains(text, u"TOSHIBA E310"))
        return 12;
    return 0;
}

std::int32_t device_model() {
    // Initialised on the first call and kept for the life of the program; a failed read is kept
    // too, as model 0.
    static const std::int32_t model = [] {
        // 200 bytes hold 100 characters; the extra element keeps the text terminated.
        std::array<char16_t, kOemInfoBytes / 2 + 1> text{};
        if (!SystemParametersInfoW(SPI_GETOEMINFO, kOemInfoBytes, text.data(), 0))
            text[0] = 0;
        return device_model_of(text.data());
    }();
    return model;
}

bool run_control_panel(const std::u16string& applet, std::int32_t a, std::int32_t b) {
    std::u16string parameters = applet;
    // For "mycpl.cpl", 2 and 0 the parameters become "mycpl.cpl,2,0".
    parameters << u"," << int(a) << u"," << int(b);
    return os::execute_file(u"\\Windows\\ctlpnl.exe", parameters);
}

void open_back_light_settings(std::int32_t model) {
    switch (model) {
    case 1:
        os::execute_file(u"\\windows\\contrast.exe", u"");
        break;
    case 2:
        os::execute_file(u"\\windows\\backlight.exe", u"");
        break;
    case 3:
    case 4:
        run_control_panel(u"mycpl.cpl", 2, 0);
        break;
    case 8:
        run_control_panel(u"contrast.cpl", 0, 0);
        break;
    // Unknown devices, code 0, land here along with the models that have no case of their own.
    default:
        run_control_panel(u"cplmain.cpl", 6, 0);
        break;
    }
}

void open_power_settings(std::int32_t model) {
    if (model == 4)
        run_control_panel(u"mycpl.cpl", 5, 0);
    else
        run_control_panel(u"cplmain.cpl", 3, 0);
}

void show_today() {
    if (HWND desktop = FindWindowW(kDesktopClass, kDesktopTitle))
        SetForegroundWindow(desktop);
}

void toggle_display(ui::Form* form) {
    // The manager lives for this call alone, so its hook and timer are gone on return. On a
    // Smartphone the base class ignores the request.
    std::unique_ptr<PowerManager> manager = create_power_manager(form);
    manager->set_display(!manager->is_display_on());
}

DWORD next_orientation(DWORD orientation) {
    switch (orientation) {
    case DMDO_0:
        return DMDO_90;
    case DMDO_90:
    case DMDO_270:
        return DMDO_0;
    default:
        return orientation;
    }
}

bool rotate_screen(CHANGEDISPLAYSETTINGSEX change_display_settings) {
    if (!change_display_settings)
        return false;
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    // Names orientation as the one field concerned. The CDS_TEST call changes nothing on the
    // display and fills in the current orientation, which the second call then needs.
    mode.dmFields = DM_DISPLAYORIENTATION;
    if (change_display_settings(nullptr, &mode, nullptr, CDS_TEST, nullptr) !=
        DISP_CHANGE_SUCCESSFUL)
        return false;
    // DMDO_0 becomes DMDO_90, and either quarter turn becomes DMDO_0. An upside-down screen is set
    // to the same value again, which still counts as success.
    mode.dmDisplayOrientation = next_orientation(mode.dmDisplayOrientation);
    return change_display_settings(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
}

bool rotate_screen() {
    // Must stay in scope until the rotation is done, since the bound function lives in this
    // library.
    os::DynamicLibrary core;
    if (!core.load(u"coredll.dll"))
        return false;
    const bool rotated =
        rotate_screen(bound<CHANGEDISPLAYSETTINGSEX>(core.handle(), u"ChangeDisplaySettingsEx"));
    if (!rotated)
        os::log_stream() << "rotate_screen: the display was not rotated\n";
    return rotated;
}

void close_active_task(HWND window) {
    if (!window || !IsWindow(window) || !IsWindowVisible(window) || is_desktop(window))
        return;
    const std::u16string program = window_program(window);
    os::log_stream() << "close_active_task " << program << "\n";
    // kShellProgram has to stay in lower case for this comparison. A program path that could not
    // be read is empty, so its window is asked to close. WM_CLOSE is posted, not sent, so a hung
    // program cannot block this call.
    if (liba::to_lower(program) == kShellProgram)
        ShowWindow(window, SW_MINIMIZE);
    else
        PostMessageW(window, WM_CLOSE, 0, 0);
}

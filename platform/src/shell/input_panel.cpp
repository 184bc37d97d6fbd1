// The input panel: the device keeps whether it is up and tells every window of a change; the
// shell draws the keyboard and types its characters through PostKeybdMessage.
#include "../gdi/display.h"
#include "../system/profile.h"
#include "../window/window_server.h"

#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/system.h"

using namespace platform;

namespace {

// Asked afresh on each call; both panel calls fail with ERROR_NOT_SUPPORTED on this kind of
// device.
bool smartphone() {
    return system::current_profile().kind == system::PlatformKind::smartphone;
}

} // namespace

BOOL SHSipPreference(HWND window, int state) {
    // A null window is accepted: the panel belongs to the whole device, and the handle is checked
    // but not used further.
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (smartphone()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    switch (state) {
    case SIP_UP:
        window::server().set_input_panel(true);
        return TRUE;
    case SIP_DOWN:
    case SIP_FORCEDOWN:
        window::server().set_input_panel(false);
        return TRUE;
    // Changes nothing, but still goes through the window and device checks above.
    case SIP_UNCHANGED:
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL SHSipInfo(UINT action, UINT, PVOID param, UINT) {
    auto* info = static_cast<SIPINFO*>(param);
    if (!info || info->cbSize < sizeof(SIPINFO) ||
        (action != SPI_GETSIPINFO && action != SPI_SETSIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (smartphone()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (action == SPI_SETSIPINFO) {
        // Setting takes the SIPF_ON bit alone; the rectangles and other flags the caller passes
        // are not read.
        window::server().set_input_panel((info->fdwFlags & SIPF_ON) != 0);
        return TRUE;
    }
    const RECT work = system::current_work_area();
    const RECT panel = system::input_panel_rect(work, gdi::display_mode().dpi);
    const bool up = window::server().input_panel_up();
    info->fdwFlags = SIPF_DOCKED | (up ? SIPF_ON : SIPF_OFF);
    info->rcSipRect = panel;
    // While the panel is up, the visible part ends at its top edge. A work area from 26 to 320
    // with the panel's top at 240 leaves 26 to 240; with the panel down it is the whole work area.
    // rcSipRect is filled in either case.
    info->rcVisibleDesktop = up ? RECT{work.left, work.top, work.right, panel.top} : work;
    info->dwImDataSize = 0;
    return TRUE;
}

BOOL PostKeybdMessage(HWND window, UINT virtual_key, UINT, UINT count, const UINT*,
                      const UINT* characters) {
    // The one window value accepted is -1, so characters cannot be aimed at a particular window,
    // and a virtual key is refused.
    if (window != reinterpret_cast<HWND>(LONG_PTR(-1)) || virtual_key != 0 ||
        (count && !characters)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string text;
    for (UINT i = 0; i < count; ++i)
        text += char16_t(characters[i] & 0xFFFF);
    if (!text.empty())
        window::server().type_characters(text);
    return TRUE;
}

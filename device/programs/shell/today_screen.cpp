#include "device/programs/shell/today_screen.h"

#include "device/programs/shell/today_background.h"
#include "device/programs/shell/today_items.h"
#include "device/programs/shell/today_layout.h"
#include "device/programs/shell/today_registry.h"
#include "device/programs/shell/today_selection.h"
#include "device/server/shell_messages.h"

#include "platform/kernel.h"
#include "platform/keys.h"

namespace shell {
namespace {

using namespace today;

constexpr UINT_PTR kRefreshTimer = 0x70D;
constexpr UINT kRefreshMs = 2000;
// Posted to itself after a rotation, once the Desktop has its new size.
constexpr WPARAM kRebuild = 0x100;

void load_all() {
    reset_background();
    load_items();
    // Each item is asked its height at once: laid out 0 high until the next timed query, a new
    // item stayed hidden for seconds (longer while another program was in front).
    refresh(true);
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    paint_desktop_background(dc, client);
    EndPaint(window, &ps);
}

void set_ready() {
    if (screen().ready)
        SetEvent(screen().ready);
}

} // namespace

void TodayScreen::start(HWND desktop) {
    Screen& s = screen();
    s.desktop = desktop;
    s.ready = CreateEventW(nullptr, TRUE, FALSE, SHELL_API_READY_EVENT);
    if (state_dword(u"HoldReady", 0) != 1)
        set_ready();
    load_all();
    SetTimer(desktop, kRefreshTimer, kRefreshMs, nullptr);
}

bool TodayScreen::handle(HWND desktop, UINT message, WPARAM wparam, LPARAM lparam,
                         LRESULT& result) {
    Screen& s = screen();
    if (s.desktop != desktop)
        return false;
    result = 0;
    switch (message) {
    case WM_PAINT:
        paint(desktop);
        return true;
    case WM_TIMER:
        if (wparam != kRefreshTimer)
            return false;
        refresh(false);
        return true;
    case WM_SETTINGCHANGE:
        if (wparam == TODAY_RELOAD_ITEMS) {
            forget_skipped();
            load_all();
            return true;
        }
        if (wparam == SETTINGCHANGE_RESET) {
            // Rotated: each item is made again for the new screen (its skin has a layout per
            // width) and laid out across it.
            PostMessageW(desktop, device::kTodayCommand, kRebuild, 0);
        }
        return false;
    case device::kTodayCommand:
        switch (wparam) {
        case device::kTodayReload:
            forget_skipped();
            load_all();
            break;
        case device::kTodaySelect:
            select(int(lparam));
            break;
        case device::kTodayAction:
            act();
            break;
        case device::kTodayReady:
            set_ready();
            break;
        case device::kTodayPublish:
            publish(true);
            break;
        case kRebuild:
            load_all();
            break;
        default:
            break;
        }
        return true;
    case WM_KEYDOWN:
        if (wparam == VK_UP || wparam == VK_DOWN) {
            navigate(UINT(wparam));
            return true;
        }
        if (wparam == VK_RETURN) {
            act();
            return true;
        }
        return false;
    case TODAYM_GETCOLOR:
        result = colour_of(wparam);
        return true;
    case TODAYM_DRAWWATERMARK:
        result = draw_watermark(reinterpret_cast<const TODAYDRAWWATERMARKINFO*>(lparam));
        return true;
    case WM_DESTROY:
        KillTimer(desktop, kRefreshTimer);
        unload_items();
        reset_background();
        if (s.ready)
            CloseHandle(s.ready);
        s.ready = nullptr;
        return false;
    default:
        return false;
    }
}

} // namespace shell

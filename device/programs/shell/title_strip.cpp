/*
 * Keeps the strip window in step with the window in front and passes on what the device sends the
 * shell. Each strip window owns a StripState, made in WM_CREATE and freed in WM_NCDESTROY.
 * Notifications lead to refresh(), which reads the foreground window into that state and asks for
 * a repaint; paint() draws from the state alone. Stylus messages work the start mark and the OK
 * button, while keys and WM_COPYDATA go to on_key() and on_open(). The classes must be registered
 * before create(), which fills in the state and then sets g_strip.
 */
#include "device/programs/shell/title_strip.h"

#include "device/programs/shell/hardware_keys.h"
#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/shell_open.h"
#include "device/programs/shell/start_menu.h"
#include "device/programs/shell/work_area.h"
#include "device/server/shell_messages.h"

#include "platform/keys.h"
#include "platform/shell.h"

namespace shell {
namespace {

constexpr char16_t kPocketClass[] = u"HHTaskBar";
constexpr char16_t kTrayName[] = u"tray";
// Smartphone programs post this wParam with WM_USER when their title changed.
constexpr WPARAM kTrayRedrawTitle = 4;

// What the strip shows, kept in the window's user data.
struct StripState {
    // Still false while CreateWindowExW runs; create() sets it and the desktop only afterwards.
    bool smartphone = false;
    HWND desktop = nullptr;
    // As last read by refresh(); the window may have gone since.
    HWND foreground = nullptr;
    std::u16string title;
    bool ok = false;      // the window in front asked for the OK button
    bool pressed = false; // the stylus is down on the OK button
    bool inside = false;  // ... and still over it
};

// The strip, once made.
HWND g_strip = nullptr;

// Null until WM_CREATE has stored the state and again after WM_NCDESTROY, so callers test the
// result.
StripState* state_of(HWND window) {
    return reinterpret_cast<StripState*>(GetWindowLongW(window, GWL_USERDATA));
}

// The OK button's place at the strip's right end.
RECT ok_rect(const RECT& client) {
    // For a strip 240 wide and 24 high the margin is 24 / 6 + 1 = 5 and the width 36, which puts
    // the button at x 199 to 235 and y 5 to 19. Painting and hit testing both use this place, so
    // they stay together.
    const int height = client.bottom - client.top;
    const int margin = height / 6 + 1;
    const int width = height * 3 / 2;
    return RECT{client.right - width - margin, client.top + margin, client.right - margin,
                client.bottom - margin};
}

// The start mark's place at the strip's left end; a tap there opens the Start menu.
RECT start_rect(const RECT& client) {
    const int height = client.bottom - client.top;
    return RECT{client.left, client.top, client.left + height * 3 / 2, client.bottom};
}

// What the device hands the shell: a button it serves, or something to open.
void on_key(const StripState& state, UINT key) {
    // A Smartphone acts here on its hold keys alone. Its Home key is answered on WM_KEYUP, once
    // the press has proved brief.
    if (state.smartphone) {
        if (is_hold_key(key))
            hold_key(key);
        return;
    }
    if (key == VK_LWIN)
        StartMenu::toggle(true);
    else if (key >= VK_APP1 && key <= VK_APP6)
        press_button(key);
}

void on_open(const COPYDATASTRUCT& data) {
    // The data is UTF-16 text: the path, a NUL, then the parameters. An odd byte count cannot be
    // whole characters and is refused, as is text without a NUL.
    if (data.dwData != device::kShellOpen || data.cbData % 2 != 0 || !data.lpData)
        return;
    // Built with an explicit length, because the text holds a NUL in its middle. For "a.exe", NUL,
    // "-x" that is 16 bytes or 8 characters; the NUL is at 5, and the parameters start at 6. A NUL
    // at the very end gives empty parameters.
    const std::u16string text(static_cast<const char16_t*>(data.lpData), data.cbData / 2);
    const std::size_t nul = text.find(u'\0');
    if (nul == std::u16string::npos)
        return;
    open_item(text.substr(0, nul), text.substr(nul + 1));
}

void read_foreground(HWND window, StripState& state) {
    const HWND foreground = GetForegroundWindow();
    state.foreground = foreground;
    // Emptied before the early return, so a missing or hidden window leaves neither an old title
    // nor an old OK button on the strip.
    state.title.clear();
    state.ok = false;
    if (!foreground || !IsWindowVisible(foreground))
        return;
    WCHAR text[TitleStrip::kMaxTitle] = {};
    // The count leaves out the closing NUL, so at most kMaxTitle - 1 characters, 127, are shown.
    const int n = GetWindowTextW(foreground, text, TitleStrip::kMaxTitle);
    state.title.assign(text, n > 0 ? std::size_t(n) : 0);
    state.ok = (DWORD(GetWindowLongW(foreground, GWL_EXSTYLE)) & WS_EX_CAPTIONOKBTN) != 0;
    (void)window;
}

void paint(HWND window, const StripState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const int height = client.bottom - client.top;
    fill_blend(dc, client, RGB(0x3C, 0x6E, 0xC0), RGB(0x0E, 0x2F, 0x74));
    fill_solid(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom},
               RGB(0x08, 0x1C, 0x48));

    // The start mark: four small tiles.
    const int tile = height / 5 > 2 ? height / 5 : 2;
    const int gap = tile / 4 + 1;
    const int mark_left = height / 4, mark_top = (height - 2 * tile - gap) / 2;
    const COLORREF tiles[] = {RGB(0xFF, 0xFF, 0xFF), RGB(0xB8, 0xCF, 0xF2), RGB(0xB8, 0xCF, 0xF2),
                              RGB(0xFF, 0xFF, 0xFF)};
    for (int i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row, so the two white tiles, 0 and 3, lie on a
        // diagonal.
        const int x = mark_left + (i % 2) * (tile + gap), y = mark_top + (i / 2) * (tile + gap);
        fill_solid(dc, RECT{x, y, x + tile, y + tile}, tiles[i]);
    }

    SetBkMode(dc, TRANSPARENT);
    HFONT title_font = tahoma_font(height * 1 / 2, true);
    HGDIOBJ old_font = SelectObject(dc, title_font);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    const RECT ok = ok_rect(client);
    // The title ends short of the OK button while there is one, and otherwise runs nearly to the
    // strip's end; longer text gets an ellipsis.
    RECT text_rect{mark_left + 2 * tile + gap + height / 3, client.top,
                   state.ok ? ok.left - height / 4 : client.right - height / 4, client.bottom};
    DrawTextW(dc, state.title.c_str(), int(state.title.size()), &text_rect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

    if (state.ok) {
        // Drawn as pressed only while the stylus is over the button, which shows that letting go
        // elsewhere does nothing.
        const bool down = state.pressed && state.inside;
        fill_blend(dc, RECT{ok.left + 1, ok.top + 1, ok.right - 1, ok.bottom - 1},
                   down ? RGB(0x0C, 0x26, 0x5E) : RGB(0x5A, 0x8B, 0xD8),
                   down ? RGB(0x2A, 0x55, 0xA0) : RGB(0x1E, 0x4A, 0x9A));
        frame_rounded(dc, ok, RGB(0xC8, 0xD8, 0xF0));
        HFONT ok_font = tahoma_font(height * 9 / 20, true);
        SelectObject(dc, ok_font);
        RECT label = ok;
        DrawTextW(dc, u"ok", 2, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The title font goes back into the dc first, as a font should not be deleted while it is
        // selected.
        SelectObject(dc, title_font);
        DeleteObject(ok_font);
    }
    SelectObject(dc, old_font);
    DeleteObject(title_font);
    EndPaint(window, &ps);
}

bool inside(const RECT& rect, LPARAM lparam) {
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    return PtInRect(&rect, p) != FALSE;
}

void refresh(HWND window, StripState& state) {
    read_foreground(window, state);
    // The window in front went without handing on: the desktop takes its place.
    if (!state.foreground && state.desktop && IsWindowVisible(state.desktop)) {
        SetForegroundWindow(state.desktop);
        // Read again, so that the strip shows what is in front after the change and not the empty
        // state from before it.
        read_foreground(window, state);
    }
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT strip_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    StripState* state = state_of(window);
    switch (message) {
    case WM_CREATE:
        SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new StripState));
        return 0;
    case WM_NCDESTROY:
        // From here on TitleStrip::foreground() answers null instead of reaching for the deleted
        // state.
        if (window == g_strip)
            g_strip = nullptr;
        delete state;
        // Zeroed so that a later message finds no state rather than a freed one.
        SetWindowLongW(window, GWL_USERDATA, 0);
        return 0;
    case device::kTodayCommand:
        // devicectl today's requests reach the shell here; the Today screen answers them.
        if (state && state->desktop)
            PostMessageW(state->desktop, message, wparam, lparam);
        return 0;
    case WM_TASKBAR_NOTIFY:
        // What the notification says is not looked at; the foreground window is simply read
        // afresh.
        if (state)
            refresh(window, *state);
        return 0;
    case WM_USER:
        if (state && wparam == kTrayRedrawTitle)
            refresh(window, *state);
        return 0;
    case WM_SETTINGCHANGE:
        if (wparam == SETTINGCHANGE_RESET)
            move_to(window, bar_places().title);
        return 0;
    case WM_PAINT:
        // Without a state there is nothing to draw, but the area must still be validated or
        // WM_PAINT would keep coming.
        if (state)
            paint(window, *state);
        else
            ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        if (state)
            on_key(*state, UINT(wparam));
        return 0;
    case WM_KEYUP:
        // The Smartphone's Home (Start) key pressed briefly: the Start menu, over whichever
        // program is in front, so a keypad alone can always reach another program.
        if (state && state->smartphone && wparam == VK_THOME)
            StartMenu::toggle(true);
        return 0;
    case WM_COPYDATA:
        // The sender's data is only good during this message, so on_open() copies it. The TRUE
        // below does not tell whether anything was opened.
        if (lparam)
            on_open(*reinterpret_cast<const COPYDATASTRUCT*>(lparam));
        return TRUE;
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(window, &client);
        // The start mark acts on the press itself, while the OK button waits for the release.
        if (inside(start_rect(client), lparam)) {
            StartMenu::toggle(false);
            return 0;
        }
        if (state && state->ok && inside(ok_rect(client), lparam)) {
            state->pressed = state->inside = true;
            // With the capture, moves and the release arrive here even when the stylus has left
            // the strip.
            SetCapture(window);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state && state->pressed) {
            RECT client;
            GetClientRect(window, &client);
            const bool now_inside = inside(ok_rect(client), lparam);
            // Repaints only when the stylus crosses the button's edge, not on every move.
            if (now_inside != state->inside) {
                state->inside = now_inside;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (state && state->pressed) {
            RECT client;
            GetClientRect(window, &client);
            const bool hit = inside(ok_rect(client), lparam);
            // Cleared before ReleaseCapture(), which sends WM_CAPTURECHANGED; that case then finds
            // no press to give up. The hit was worked out above for the same reason.
            state->pressed = state->inside = false;
            ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
            // The window in front may have gone meanwhile; the post then simply fails.
            if (hit && state->ok && state->foreground)
                PostMessageW(state->foreground, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Something else took the capture during the press: the button comes up again and no IDOK
        // is posted.
        if (state && state->pressed) {
            state->pressed = state->inside = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

bool TitleStrip::register_class(HINSTANCE instance) {
    for (const char16_t* name : {kPocketClass, kTrayName}) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = strip_proc;
        wc.hInstance = instance;
        wc.lpszClassName = name;
        if (!RegisterClassW(&wc))
            return false;
    }
    return true;
}

HWND TitleStrip::create(HINSTANCE instance, bool smartphone, HWND desktop) {
    const BarPlaces places = bar_places();
    HWND window = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_NOACTIVATE, smartphone ? kTrayName : kPocketClass,
        smartphone ? kTrayName : u"", WS_POPUP | WS_VISIBLE, places.title.left, places.title.top,
        places.title.right - places.title.left, places.title.bottom - places.title.top, nullptr,
        nullptr, instance, nullptr);
    if (!window)
        return nullptr;
    // WM_CREATE ran inside CreateWindowExW, so the state is there by now. This first refresh()
    // gives the strip its title without waiting for a notification.
    if (StripState* state = state_of(window)) {
        state->desktop = desktop;
        state->smartphone = smartphone;
        refresh(window, *state);
    }
    RegisterTaskBar(window);
    g_strip = window;
    return window;
}

HWND TitleStrip::foreground() {
    // Answers from the cached state; null too once the strip is destroyed.
    const StripState* state = g_strip ? state_of(g_strip) : nullptr;
    return state ? state->foreground : nullptr;
}

} // namespace shell

/*
 * Runs the menu bar as a popup window whose BarState hangs off GWL_USERDATA from creation until
 * WM_NCDESTROY. Messages that change buttons only edit the state and invalidate; lay_out then
 * works out the rectangles afresh before painting, a pen press or a soft key uses them. Pen and
 * soft keys both end in press, which posts WM_COMMAND to the owner or opens the button's menu.
 * While a menu is open, tracking keeps further presses out. Menus held by buttons belong to the
 * bar and must be destroyed along with the button or the window.
 */
#include "bar_window.h"

#include "../diagnostics/problem_log.h"
#include "../gdi/display.h"
#include "../gdi/plain_drawing.h"
#include "../menu/track.h"
#include "../system/profile.h"
#include "../window/private_class.h"
#include "../window/window_server.h"
#include "bar_colours.h"
#include "bar_registry.h"

#include "platform/gdi.h"
#include "platform/gdi_text.h"
#include "platform/keys.h"

#include <algorithm>

namespace platform::menubar {
namespace {

constexpr char16_t kClass[] = MENUBAR_WINDOW_CLASS;

constexpr COLORREF kPressedTop = RGB(0x1A, 0x28, 0x42);
constexpr COLORREF kPressedBottom = RGB(0x35, 0x4A, 0x70);
constexpr COLORREF kDivider = RGB(0x6A, 0x7E, 0xA0);
constexpr COLORREF kText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGreyText = RGB(0x8C, 0x98, 0xAE);

// Null until create_bar_window has stored the state and again after WM_NCDESTROY, so callers can
// use null to tell that the bar is gone.
BarState* state_of(HWND window) {
    return reinterpret_cast<BarState*>(GetWindowLongW(window, GWL_USERDATA));
}

bool shown(const Button& b) {
    return !(b.state & TBSTATE_HIDDEN);
}

// Decides both whether a press is accepted and whether paint uses the normal or the grey text
// colour.
bool pressable(const Button& b) {
    return shown(b) && !(b.style & TBSTYLE_SEP) && (b.state & TBSTATE_ENABLED) &&
           !(b.state & TBSTATE_INDETERMINATE);
}

// Integer arithmetic: a 26-pixel bar gives 26 * 9 / 20 = 11 for soft keys and 26 * 8 / 20 = 10
// otherwise. Very low bars still get 8.
int font_height(int bar_height, bool soft_keys) {
    return std::max(8, bar_height * (soft_keys ? 9 : 8) / 20);
}

void lay_out(HWND window, BarState& state) {
    RECT client;
    GetClientRect(window, &client);
    // Buttons that get no place below must keep an empty rectangle, which paint skips and hit
    // cannot match.
    for (Button& b : state.buttons)
        b.rect = RECT{};
    if (state.soft_keys) {
        const LONG middle = client.right / 2;
        int key = 0;
        for (Button& b : state.buttons) {
            // Only placed buttons advance `key`, so a hidden button or separator does not use up a
            // half. A third candidate gets no place at all.
            if (!shown(b) || (b.style & TBSTYLE_SEP) || key > 1)
                continue;
            // Both halves share `middle`, so an odd width leaves no gap: 241 pixels split into 120
            // and 121.
            b.rect = key == 0 ? RECT{0, 0, middle, client.bottom}
                              : RECT{middle, 0, client.right, client.bottom};
            ++key;
        }
        return;
    }
    const int dpi = gdi::display_mode().dpi;
    // The text is measured in a memory DC because layout also runs outside WM_PAINT. The font must
    // match the one paint selects, or the widths would not fit the drawn text.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = gdi::tahoma_font(font_height(client.bottom, false), false);
    HGDIOBJ old = SelectObject(dc, font);
    LONG x = 0;
    for (Button& b : state.buttons) {
        if (!shown(b))
            continue;
        int width = gdi::scaled(6, dpi);
        if (!(b.style & TBSTYLE_SEP)) {
            SIZE text{};
            if (!b.text.empty())
                GetTextExtentPoint32W(dc, b.text.c_str(), int(b.text.size()), &text);
            const int arrow = (b.style & TBSTYLE_DROPDOWN) ? gdi::scaled(8, dpi) : 0;
            // At 96 dpi a text 30 pixels wide gives 30 + 12 = 42, or 50 with a dropdown arrow; an
            // empty text gives 12 and is raised to 24.
            width = std::max<int>(gdi::scaled(24, dpi), text.cx + 2 * gdi::scaled(6, dpi) + arrow);
        }
        // A button crossing the right edge is cut there. Those after it start at client.right and
        // so come out empty: neither drawn nor pressable by pen.
        b.rect = RECT{x, 0, std::min<LONG>(x + width, client.right), client.bottom};
        x = b.rect.right;
    }
    // The font has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Draws one pixel row at a time, each two pixels wider than the one above: `half` = 3 gives rows
// of 1, 3 and 5 pixels, starting one pixel above `cy`.
void draw_up_arrow(HDC dc, int x, int cy, int half, COLORREF colour) {
    for (int row = 0; row < half; ++row)
        gdi::fill_solid(
            dc,
            RECT{x + half - row - 1, cy - half / 2 + row, x + half + row, cy - half / 2 + row + 1},
            colour);
}

void paint(HWND window, BarState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }
    // Messages that insert, delete or change buttons leave the old rectangles in place, so they
    // are renewed before anything is drawn.
    lay_out(window, state);
    const int dpi = gdi::display_mode().dpi;
    RECT client;
    GetClientRect(window, &client);
    gdi::fill_blend(dc, client, kBarTop, kBarBottom);
    gdi::fill_solid(dc, RECT{client.left, client.top, client.right, client.top + 1}, kBarEdge);
    HFONT font = gdi::tahoma_font(font_height(client.bottom, state.soft_keys), state.soft_keys);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        const Button& b = state.buttons[i];
        if (IsRectEmpty(&b.rect) || !shown(b))
            continue;
        if (b.style & TBSTYLE_SEP) {
            const LONG x = (b.rect.left + b.rect.right) / 2;
            gdi::fill_solid(dc, RECT{x, client.bottom / 4, x + 1, client.bottom * 3 / 4}, kDivider);
            continue;
        }
        // While its menu is open the button stays highlighted wherever the pen is; before that,
        // only while the pen is over it.
        const bool down = int(i) == state.pressed && (state.inside || state.tracking);
        // Starting one pixel lower leaves the bar's edge line visible above the highlight.
        if (down)
            gdi::fill_blend(dc, RECT{b.rect.left, b.rect.top + 1, b.rect.right, b.rect.bottom},
                            kPressedTop, kPressedBottom);
        const COLORREF colour = pressable(b) ? kText : kGreyText;
        SetTextColor(dc, colour);
        RECT text = b.rect;
        const int arrow = gdi::scaled(8, dpi);
        // Soft keys show no arrow even when they open a menu, so their text is centred in the
        // whole half.
        const bool toolbar_dropdown = !state.soft_keys && (b.style & TBSTYLE_DROPDOWN);
        if (toolbar_dropdown)
            text.right -= arrow;
        DrawTextW(dc, b.text.c_str(), int(b.text.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // Uses the strip that lay_out added to the width. At 96 dpi `arrow` is 8, so the half
        // width is max(2, 8 / 3) = 2.
        if (toolbar_dropdown)
            draw_up_arrow(dc, text.right - gdi::scaled(2, dpi), client.bottom / 2,
                          std::max(2, arrow / 3), colour);
    }
    if (state.soft_keys) {
        const LONG x = client.right / 2;
        gdi::fill_solid(dc, RECT{x, client.bottom / 4, x + 1, client.bottom * 3 / 4}, kDivider);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &ps);
}

// Relies on the rectangles of the last lay_out. The coordinates are read as signed because, with
// the mouse captured, the pen can be left of or above the bar.
int hit(const BarState& state, LPARAM lparam) {
    const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    for (std::size_t i = 0; i < state.buttons.size(); ++i)
        if (shown(state.buttons[i]) && PtInRect(&state.buttons[i].rect, p))
            return int(i);
    return -1;
}

// Presses button `index`: a dropdown opens its menu above itself, any other tells the owner.
void press(HWND window, BarState& state, int index) {
    // The index may be -1 when soft_key_button finds nothing. The tracking test stops a second
    // menu from opening while one is already up.
    if (index < 0 || std::size_t(index) >= state.buttons.size() || state.tracking)
        return;
    // A copy, because the owner can insert or delete buttons while handling WM_INITMENUPOPUP,
    // which would invalidate a reference into the vector.
    const Button b = state.buttons[std::size_t(index)];
    if (!pressable(b))
        return;
    const HWND owner = state.owner;
    // A dropdown without a menu acts as a plain command button. The command is posted, so the
    // owner handles it after this call has returned.
    if (!(b.style & TBSTYLE_DROPDOWN) || !b.menu) {
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(b.command), 0),
                     reinterpret_cast<LPARAM>(window));
        return;
    }
    state.pressed = index;
    state.tracking = true;
    InvalidateRect(window, nullptr, FALSE);
    // Sent rather than posted, so the owner can adjust the menu's items before they appear. The
    // low word of lParam carries the button's command, not a position.
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(b.menu),
                 MAKELPARAM(WORD(b.command), 0));
    RECT bar;
    GetWindowRect(window, &bar);
    // A button on the right half opens its menu towards the left.
    const bool right = b.rect.left >= (bar.right - bar.left) / 2;
    // The button's client x is added to the bar's screen position. On a bar 240 wide, a button
    // spanning 120 to 240 is past the middle, so its menu's right edge goes to bar.left + 240;
    // bottom alignment at bar.top puts the menu above the bar.
    const POINT at{bar.left + (right ? b.rect.right : b.rect.left), bar.top};
    menu::track_popup(b.menu, (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN, at, owner,
                      false);
    // The owner may have destroyed the bar meanwhile.
    if (BarState* now = state_of(window)) {
        // `state` must not be used from here on, since WM_NCDESTROY deletes the object it refers
        // to; `now` is read afresh from the window.
        now->tracking = false;
        now->pressed = -1;
        now->inside = false;
        InvalidateRect(window, nullptr, FALSE);
    }
}

// The n-th button a soft key presses: the n-th shown button that is not a separator.
int soft_key_button(const BarState& state, int n) {
    // Disabled buttons count too, so each key stays with the half that lay_out gave it and press
    // does the refusing. With A, a separator and B, n = 1 passes A, skips the separator and
    // returns B's index, 2.
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        const Button& b = state.buttons[i];
        if (!shown(b) || (b.style & TBSTYLE_SEP))
            continue;
        if (n-- == 0)
            return int(i);
    }
    return -1;
}

// The text is copied, so the caller's string need not outlive the call. An iString of -1 or a
// small integer is not a pointer and leaves the text empty.
Button from_tbbutton(const TBBUTTON& t) {
    Button b;
    b.image = t.iBitmap;
    b.command = t.idCommand;
    b.state = t.fsState;
    b.style = t.fsStyle;
    b.data = t.dwData;
    if (t.iString != -1 && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(t.iString)))
        b.text = reinterpret_cast<LPCWSTR>(t.iString);
    // dwData counts as a menu only if GetMenuItemCount accepts it; that call gives -1 for a handle
    // that is no menu. Once stored in b.menu, the menu is the bar's to destroy.
    if ((b.style & TBSTYLE_DROPDOWN) && t.dwData) {
        const HMENU menu = reinterpret_cast<HMENU>(t.dwData);
        if (GetMenuItemCount(menu) >= 0)
            b.menu = menu;
    }
    return b;
}

// `which` is a position with TBIF_BYINDEX and a command identifier otherwise. If several buttons
// share a command, the first one is found.
int find_button(const BarState& state, WPARAM which, DWORD mask) {
    if (mask & TBIF_BYINDEX)
        return which < state.buttons.size() ? int(which) : -1;
    for (std::size_t i = 0; i < state.buttons.size(); ++i)
        if (state.buttons[i].command == int(which))
            return int(i);
    return -1;
}

// Changes only the fields named in dwMask. TBIF_LPARAM replaces the data alone; the button's menu
// stays as it was.
LRESULT set_button_info(HWND window, BarState& state, WPARAM which, const TBBUTTONINFO* info) {
    if (!info || info->cbSize < sizeof(TBBUTTONINFO))
        return FALSE;
    const int index = find_button(state, which, info->dwMask);
    if (index < 0)
        return FALSE;
    Button& b = state.buttons[std::size_t(index)];
    if (info->dwMask & TBIF_COMMAND)
        b.command = info->idCommand;
    if (info->dwMask & TBIF_IMAGE)
        b.image = info->iImage;
    if (info->dwMask & TBIF_STATE)
        b.state = info->fsState;
    if (info->dwMask & TBIF_STYLE)
        b.style = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM)
        b.data = info->lParam;
    if (info->dwMask & TBIF_TEXT)
        b.text = info->pszText ? info->pszText : u"";
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

// Fills the plain fields whatever the mask says; only the text depends on TBIF_TEXT and a usable
// buffer. Returns the button's index, so failure is -1 and not 0.
LRESULT get_button_info(const BarState& state, WPARAM which, TBBUTTONINFO* info) {
    if (!info || info->cbSize < sizeof(TBBUTTONINFO))
        return -1;
    const int index = find_button(state, which, info->dwMask);
    if (index < 0)
        return -1;
    const Button& b = state.buttons[std::size_t(index)];
    info->idCommand = b.command;
    info->iImage = b.image;
    info->fsState = b.state;
    info->fsStyle = b.style;
    info->lParam = b.data;
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        // One place is kept for the terminator: with cchText = 5, "Options" becomes "Opti" and a
        // zero.
        const std::size_t n = std::min<std::size_t>(b.text.size(), std::size_t(info->cchText - 1));
        b.text.copy(info->pszText, n);
        info->pszText[n] = 0;
    }
    return index;
}

void destroy_menu_of(Button& b) {
    if (b.menu)
        DestroyMenu(b.menu);
    // Cleared so that a second call for the same button does nothing.
    b.menu = nullptr;
}

LRESULT bar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    BarState* state = state_of(window);
    if (!state)
        return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:
        paint(window, *state);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, because paint blends over the whole client area;
        // erasing first would only flicker.
        return 1;
    case WM_SETTINGCHANGE:
        // The bar's place depends on the screen and the profile, so it is worked out again here.
        if (wparam == SETTINGCHANGE_RESET) {
            const RECT place = bar_place();
            MoveWindow(window, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, TRUE);
        }
        return 0;
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Buttons may have changed since the last paint, and the hit test needs their present
        // places.
        lay_out(window, *state);
        const int index = hit(*state, lparam);
        if (index >= 0 && pressable(state->buttons[std::size_t(index)]) && !state->tracking) {
            state->pressed = index;
            state->inside = true;
            // With the capture, moves and the release arrive even when the pen has left the bar,
            // so the press can be completed or dropped.
            SetCapture(window);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state->pressed >= 0 && !state->tracking) {
            // Sliding off lifts the highlight and sliding back restores it; `pressed` stays, and
            // only the release decides.
            const bool now = hit(*state, lparam) == state->pressed;
            if (now != state->inside) {
                state->inside = now;
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->pressed >= 0 && !state->tracking) {
            const int index = state->pressed;
            const bool over = hit(*state, lparam) == index;
            // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED, and before press,
            // which sets `pressed` itself for a menu. Hence the saved index.
            state->pressed = -1;
            state->inside = false;
            ReleaseCapture();
            InvalidateRect(window, nullptr, FALSE);
            if (over)
                press(window, *state, index);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the press. An open menu is exempt, since
        // `pressed` then names the button it belongs to.
        if (!state->tracking && state->pressed >= 0) {
            state->pressed = -1;
            state->inside = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const bool up = message == WM_KEYUP;
        if (wparam == VK_TBACK) {
            // The owner asked for the Back key itself.
            PostMessageW(state->owner, WM_HOTKEY, VK_TBACK,
                         MAKELPARAM(up ? MOD_KEYUP : 0, VK_TBACK));
        } else if (up && (wparam == VK_TSOFT1 || wparam == VK_TSOFT2)) {
            // press places the menu by the button's rectangle, which must be current even if the
            // bar has not been painted.
            lay_out(window, *state);
            press(window, *state, soft_key_button(*state, wparam == VK_TSOFT1 ? 0 : 1));
        }
        return 0;
    }
    case WM_CHAR:
        return 0;
    case TB_BUTTONCOUNT:
        return LRESULT(state->buttons.size());
    case TB_DELETEBUTTON:
        if (wparam >= state->buttons.size())
            return FALSE;
        // Button has no destructor that would free the menu, so it must go before the element is
        // erased.
        destroy_menu_of(state->buttons[wparam]);
        state->buttons.erase(state->buttons.begin() + std::ptrdiff_t(wparam));
        // Erasing shifts the later indices, so a remembered one could name a different button.
        state->pressed = -1;
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    case TB_INSERTBUTTON: {
        const auto* button = reinterpret_cast<const TBBUTTON*>(lparam);
        if (!button)
            return FALSE;
        if (state->buttons.size() >= kMaxButtons) {
            log_problem("menu bar", "TB_INSERTBUTTON refused: the bar is full");
            return FALSE;
        }
        // Positions past the end append: position 10 in a bar of three buttons inserts at 3.
        const std::size_t at = std::min<std::size_t>(wparam, state->buttons.size());
        state->buttons.insert(state->buttons.begin() + std::ptrdiff_t(at), from_tbbutton(*button));
        InvalidateRect(window, nullptr, FALSE);
        return TRUE;
    }
    case TB_SETBUTTONINFO:
        return set_button_info(window, *state, wparam,
                               reinterpret_cast<const TBBUTTONINFO*>(lparam));
    case TB_GETBUTTONINFO:
        return get_button_info(*state, wparam, reinterpret_cast<TBBUTTONINFO*>(lparam));
    case SHCMBM_OVERRIDEKEY: {
        if (wparam != VK_TBACK)
            return FALSE;
        // The low word says which flags the caller is setting, the high word their new values.
        const WORD mask = LOWORD(lparam), values = HIWORD(lparam);
        // The override is on only if both values are set. Naming either flag with values of 0
        // turns it off, and a mask naming neither leaves it unchanged.
        if (mask & (SHMBOF_NODEFAULT | SHMBOF_NOTIFY))
            set_back_override(window, (values & SHMBOF_NOTIFY) && (values & SHMBOF_NODEFAULT));
        return TRUE;
    }
    case WM_DESTROY:
        // The registry lets go of the bar here, while its state is still attached; the state
        // itself is freed at WM_NCDESTROY.
        remove_bar(window);
        return 0;
    case WM_NCDESTROY:
        for (Button& b : state->buttons)
            destroy_menu_of(b);
        // Detached before deletion, so state_of gives null from now on and press can notice that
        // the bar has gone.
        SetWindowLongW(window, GWL_USERDATA, 0);
        delete state;
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool register_class() {
    // The static makes registration happen once, on the first call; a failure is remembered as
    // well and not tried again.
    static const bool registered = window::register_private_class(kClass, bar_proc);
    return registered;
}

} // namespace

RECT bar_place() {
    const RECT screen = window::server().screen();
    const int width = screen.right - screen.left;
    const bool smartphone = system::current_profile().kind == system::PlatformKind::smartphone;
    const int dpi = gdi::display_mode().dpi;
    int height = system::bar_height(width, dpi, smartphone);
    if (height <= 0)
        height = gdi::scaled(26, dpi);
    // On a screen ending at 320, a height of 26 puts the top at 294. The maximum keeps the bar on
    // the screen when it would be taller than the screen.
    return RECT{screen.left, std::max(screen.top, screen.bottom - height), screen.right,
                screen.bottom};
}

// Takes over the buttons' menus whenever it gets as far as creating the window: on failure they
// are destroyed here, on success at WM_NCDESTROY.
HWND create_bar_window(HWND owner, std::vector<Button> buttons, bool soft_keys, bool visible) {
    if (!register_class())
        return nullptr;
    const RECT place = bar_place();
    auto* state = new BarState;
    state->owner = owner;
    state->soft_keys = soft_keys;
    state->buttons = std::move(buttons);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, u"", WS_POPUP,
                                  place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, owner, nullptr, nullptr, nullptr);
    if (!window) {
        for (Button& b : state->buttons)
            destroy_menu_of(b);
        delete state;
        return nullptr;
    }
    // Messages during creation find no state and get default handling. It must be attached before
    // ShowWindow, so that the first paint finds the buttons.
    SetWindowLongW(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
    if (visible)
        ShowWindow(window, SW_SHOWNA);
    return window;
}

} // namespace platform::menubar

/*
 * Draws an on-screen keyboard and sends the character of a tapped key to the window in front. The
 * table kRows gives the layout, and key_at turns a row and column into a rectangle for both
 * painting and hit testing, so a tap meets the key that is drawn there. Place and visibility come
 * from the platform's panel state, which follow_panel reads at creation and again on setting
 * changes. register_class has to come before create.
 */
#include "device/programs/shell/input_panel_window.h"

#include "device/programs/shell/shell_look.h"
#include "device/programs/shell/work_area.h"

#include "platform/shell.h"
#include "platform/system.h"

#include <string_view>

namespace shell {
namespace {

constexpr char16_t kClass[] = u"SipWndClass";

// The keys, row by row; U+0008 is the backspace key and U+0020 the space bar.
constexpr std::u16string_view kRows[] = {u"1234567890", u"qwertyuiop", u"asdfghjkl\b",
                                         u"zxcvbnm ,."};
constexpr int kRowCount = int(std::size(kRows));

// The rectangle is in client coordinates; the character is what a tap sends, and the label is
// chosen from it.
struct Key {
    RECT rect;
    char16_t character;
};

// Where a key of the keyboard lies in a client area of that size.
Key key_at(const RECT& client, int row, int column) {
    const int width = client.right - client.left, height = client.bottom - client.top;
    const int columns = int(kRows[row].size());
    // Multiplying before dividing spreads the remainder and lets neighbouring rows share an edge:
    // a height of 82 puts the edges at 0, 20, 41, 61 and 82, with no gap at the bottom.
    const int top = height * row / kRowCount, bottom = height * (row + 1) / kRowCount;
    // Shorter rows sit a half key in, as on a typewriter.
    const int key_width = width / 10;
    // With ten characters in a row this centres what the division by ten left over: a width of 245
    // gives keys of 24, 5 pixels left and an indent of 2.
    const int indent = (width - key_width * columns) / 2;
    const int left = indent + key_width * column;
    return Key{RECT{left, top, left + key_width, bottom}, kRows[row][std::size_t(column)]};
}

// PtInRect leaves out the right and bottom edges, so a point on a shared edge belongs to one key.
// A tap in the margin finds none and leaves found unchanged.
bool key_under(const RECT& client, POINT p, Key& found) {
    for (int row = 0; row < kRowCount; ++row)
        for (int column = 0; column < int(kRows[row].size()); ++column) {
            Key key = key_at(client, row, column);
            if (PtInRect(&key.rect, p)) {
                found = key;
                return true;
            }
        }
    return false;
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    fill_blend(dc, client, RGB(0xD8, 0xDE, 0xE8), RGB(0xB4, 0xBE, 0xCE));
    const int row_height = (client.bottom - client.top) / kRowCount;
    HFONT font = tahoma_font(row_height * 3 / 5, false);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0x10, 0x18, 0x28));
    for (int row = 0; row < kRowCount; ++row)
        for (int column = 0; column < int(kRows[row].size()); ++column) {
            const Key key = key_at(client, row, column);
            // The face is a pixel smaller on each side, which leaves a gap of two between
            // neighbours. Taps use the full rectangle, so the gap still belongs to a key.
            RECT face{key.rect.left + 1, key.rect.top + 1, key.rect.right - 1, key.rect.bottom - 1};
            fill_blend(dc, face, RGB(0xFF, 0xFF, 0xFF), RGB(0xE4, 0xE8, 0xEE));
            frame_rounded(dc, face, RGB(0x7A, 0x86, 0x9A));
            // The plain label points at the key's single character, which has no terminator;
            // DrawTextW is therefore given the length 1.
            const char16_t* label = key.character == u'\b'  ? u"\u2190"
                                    : key.character == u' ' ? u"\u2423"
                                                            : &key.character;
            DrawTextW(dc, label, 1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    // The font has to be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(window, &ps);
}

// Up or down as the device says; placed where the platform puts the panel.
void follow_panel(HWND window) {
    SIPINFO info{};
    // The structure's size has to be set before the call. If the call fails, the window keeps its
    // place and state.
    info.cbSize = sizeof info;
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0))
        return;
    move_to(window, info.rcSipRect);
    // SW_SHOWNA shows the window without activating it, so the program being typed into stays in
    // front.
    ShowWindow(window, (info.fdwFlags & SIPF_ON) ? SW_SHOWNA : SW_HIDE);
}

LRESULT panel_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
        if (wparam == SPI_SETSIPINFO || wparam == SETTINGCHANGE_RESET)
            follow_panel(window);
        return 0;
    case WM_LBUTTONDOWN: {
        RECT client;
        GetClientRect(window, &client);
        Key key{};
        if (key_under(client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, key)) {
            const UINT character = key.character, shift = 0;
            // The handle -1 addresses the window in front instead of a particular one. The virtual
            // key is 0 and the count 1, so one character goes out with no key code and no shift
            // state.
            PostKeybdMessage(reinterpret_cast<HWND>(LONG_PTR(-1)), 0, 0, 1, &shift, &character);
        }
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

bool InputPanelWindow::register_class(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = panel_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
}

HWND InputPanelWindow::create(HINSTANCE instance) {
    // Made without a size and without WS_VISIBLE, so it cannot flash up in the wrong place.
    // follow_panel then places it, and shows it at once if the panel is already up.
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kClass, u"", WS_POPUP, 0, 0, 0,
                                  0, nullptr, nullptr, instance, nullptr);
    if (window)
        follow_panel(window);
    return window;
}

} // namespace shell

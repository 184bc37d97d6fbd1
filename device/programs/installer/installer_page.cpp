#include "device/programs/installer/installer_page.h"

#include "device/programs/installer/package_install.h"

#include "platform/src/gdi/plain_drawing.h"

#include "platform/dialog.h"
#include "platform/gdi_text.h"
#include "platform/keys.h"
#include "platform/message.h"
#include "platform/window.h"

namespace installer {
namespace {

constexpr COLORREF kInk = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kBlue = RGB(0x1F, 0x3A, 0x66);

struct State {
    std::u16string package;
    std::u16string application;
    std::u16string card;
    bool on_card = false;
    bool ok = false;
    RECT device_row{};
    RECT card_row{};
    RECT install{};
    RECT cancel{};
};

State g_state;

void text(HDC dc, const std::u16string& line, RECT r, UINT format) {
    DrawTextW(dc, line.c_str(), int(line.size()), &r, format);
}

// A choice row: a square mark, filled when chosen, and its label.
void choice(HDC dc, const RECT& row, const std::u16string& label, bool chosen, int unit) {
    const int mark = unit / 8;
    const int top = (row.top + row.bottom - mark) / 2;
    const RECT outer{row.left, top, row.left + mark, top + mark};
    stand_in::fill(dc, outer, kBlue);
    const int inset = chosen ? mark / 4 : 1;
    stand_in::fill(
        dc, RECT{outer.left + inset, outer.top + inset, outer.right - inset, outer.bottom - inset},
        chosen ? kBlue : RGB(0xFF, 0xFF, 0xFF));
    if (chosen)
        stand_in::fill(dc, RECT{outer.left + 1, outer.top + 1, outer.right - 1, outer.top + inset},
                       kBlue);
    text(dc, label, RECT{outer.right + unit / 12, row.top, row.right, row.bottom},
         DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void paint(HDC dc, const RECT& client) {
    stand_in::fill(dc, client, RGB(0xFF, 0xFF, 0xFF));
    const int unit = stand_in::page_unit(dc);
    const int margin = unit / 12;
    const int row = unit / 4;
    SetBkMode(dc, TRANSPARENT);
    HFONT heading = platform::gdi::tahoma_font(unit / 7, true);
    HFONT body = platform::gdi::tahoma_font(unit / 9, false);
    HGDIOBJ old = SelectObject(dc, heading);
    SetTextColor(dc, kBlue);
    RECT line{client.left + margin, client.top + margin, client.right - margin,
              client.top + margin + row};
    text(dc, u"Install " + g_state.application, line,
         DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    stand_in::fill(dc, RECT{line.left, line.bottom, line.right, line.bottom + 1}, kBlue);
    SelectObject(dc, body);
    SetTextColor(dc, kInk);
    int y = line.bottom + margin;
    RECT detail{line.left, y, line.right, y + 2 * row};
    text(dc, u"From \"" + g_state.package + u"\".", detail, DT_LEFT | DT_WORDBREAK);
    y = detail.bottom + margin;
    text(dc, u"Install to:", RECT{line.left, y, line.right, y + row},
         DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    y += row;
    g_state.device_row = RECT{line.left + margin, y, line.right, y + row};
    choice(dc, g_state.device_row, u"Device", !g_state.on_card, unit);
    y += row;
    g_state.card_row = RECT{};
    if (!g_state.card.empty()) {
        g_state.card_row = RECT{line.left + margin, y, line.right, y + row};
        choice(dc, g_state.card_row, g_state.card.substr(1), g_state.on_card, unit);
    }
    const int width = unit * 3 / 4;
    g_state.install = RECT{line.right - 2 * width - margin, client.bottom - margin - row,
                           line.right - width - margin, client.bottom - margin};
    g_state.cancel =
        RECT{line.right - width, client.bottom - margin - row, line.right, client.bottom - margin};
    stand_in::draw_button(dc, g_state.install, u"Install", true);
    stand_in::draw_button(dc, g_state.cancel, u"Cancel", true);
    SelectObject(dc, old);
    DeleteObject(heading);
    DeleteObject(body);
}

void install() {
    const std::u16string program_files =
        g_state.on_card ? g_state.card + u"\\Program Files" : u"\\Program Files";
    const InstallResult result = install_package(g_state.package, program_files);
    g_state.ok = result.ok;
    const std::u16string said =
        result.ok
            ? g_state.application + u" was installed in \"" + result.folder + u"\"."
            : u"\"" + g_state.package + u"\" cannot be installed: " + widen(result.error) + u".";
    MessageBoxW(GetForegroundWindow(), said.c_str(), u"Installation", MB_OK);
    PostQuitMessage(result.ok ? 0 : 1);
}

void tap(POINT at) {
    if (stand_in::inside(g_state.device_row, at))
        g_state.on_card = false;
    else if (stand_in::inside(g_state.card_row, at))
        g_state.on_card = true;
    else if (stand_in::inside(g_state.cancel, at))
        PostQuitMessage(2);
    else if (stand_in::inside(g_state.install, at))
        install();
}

// Up and Down choose where, Enter (the action button) installs, Back cancels.
void key(UINT virtual_key) {
    if (virtual_key == VK_UP)
        g_state.on_card = false;
    else if (virtual_key == VK_DOWN)
        g_state.on_card = !g_state.card.empty();
    else if (virtual_key == VK_RETURN)
        install();
    else if (virtual_key == VK_ESCAPE)
        PostQuitMessage(2);
}

} // namespace

stand_in::Page installer_page(const std::u16string& package, const std::u16string& application,
                              const std::u16string& card) {
    g_state = State();
    g_state.package = package;
    g_state.application = application;
    g_state.card = card;
    return stand_in::Page{u"Installation", paint, tap, key};
}

bool installed_ok() {
    return g_state.ok;
}

} // namespace installer

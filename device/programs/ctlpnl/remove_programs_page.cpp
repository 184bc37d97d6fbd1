#include "device/programs/ctlpnl/remove_programs_page.h"

#include "device/programs/installer/package_install.h"

#include "platform/src/gdi/plain_drawing.h"

#include "platform/dialog.h"
#include "platform/gdi_text.h"
#include "platform/keys.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ctlpnl {
namespace {

constexpr COLORREF kInk = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kBlue = RGB(0x1F, 0x3A, 0x66);

struct State {
    bool remove_page = false;
    std::vector<std::u16string> applications;
    int chosen = -1;
    RECT remove_button{};
    std::vector<RECT> rows;
};

State g_state;

using stand_in::fill;
using stand_in::inside;

void text(HDC dc, const std::u16string& line, RECT r, UINT format) {
    DrawTextW(dc, line.c_str(), int(line.size()), &r, format);
}

void paint(HDC dc, const RECT& client) {
    fill(dc, client, RGB(0xFF, 0xFF, 0xFF));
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
    text(dc, g_state.remove_page ? u"Remove Programs" : u"System", line,
         DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    fill(dc, RECT{line.left, line.bottom, line.right, line.bottom + 1}, kBlue);
    SelectObject(dc, body);
    SetTextColor(dc, kInk);
    g_state.rows.clear();
    int y = line.bottom + margin;
    if (!g_state.remove_page) {
        const RECT entry{line.left, y, line.right, y + row};
        text(dc, u"Remove Programs", entry, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        g_state.rows.push_back(entry);
    } else {
        text(dc, u"Programs in storage memory:", RECT{line.left, y, line.right, y + row},
             DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        y += row;
        const RECT list{line.left, y, line.right, client.bottom - 2 * margin - row};
        fill(dc, list, kBlue);
        fill(dc, RECT{list.left + 1, list.top + 1, list.right - 1, list.bottom - 1},
             RGB(0xFF, 0xFF, 0xFF));
        for (std::size_t i = 0; i < g_state.applications.size(); ++i) {
            const RECT entry{list.left + 1, list.top + 1 + int(i) * row, list.right - 1,
                             list.top + 1 + int(i + 1) * row};
            if (entry.bottom > list.bottom)
                break;
            if (int(i) == g_state.chosen) {
                fill(dc, entry, kBlue);
                SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
            }
            RECT inner{entry.left + margin, entry.top, entry.right - margin, entry.bottom};
            text(dc, g_state.applications[i], inner,
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
            SetTextColor(dc, kInk);
            g_state.rows.push_back(entry);
        }
        if (g_state.applications.empty())
            text(dc, u"No programs were installed.",
                 RECT{list.left + margin, list.top, list.right - margin, list.top + row},
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        const int width = unit * 3 / 4;
        g_state.remove_button = RECT{line.right - width, client.bottom - margin - row, line.right,
                                     client.bottom - margin};
        stand_in::draw_button(dc, g_state.remove_button, u"Remove", g_state.chosen >= 0);
    }
    SelectObject(dc, old);
    DeleteObject(heading);
    DeleteObject(body);
}

void open_remove_page() {
    g_state.remove_page = true;
    g_state.applications = installer::installed_applications();
    g_state.chosen = -1;
}

void remove_chosen() {
    const std::u16string application = g_state.applications[std::size_t(g_state.chosen)];
    if (MessageBoxW(GetForegroundWindow(),
                    (u"Remove " + application +
                     u"? Its files and shortcuts are taken off the device; to use it again, "
                     u"install it again.")
                        .c_str(),
                    u"Remove Programs", MB_YESNO) != IDYES)
        return;
    const installer::RemoveResult result = installer::remove_application(application);
    std::u16string said = application + u" was removed.";
    if (!result.ok) {
        said = application + u" cannot be removed: " + installer::widen(result.error) + u".";
    } else if (!result.left.empty()) {
        said = application + u" was removed, but these files were in use and stay:";
        for (const std::u16string& file : result.left) {
            said += u"\n" + file;
            std::fprintf(stderr, "Remove Programs: %s stays, in use\n",
                         installer::narrow(file).c_str());
        }
    }
    MessageBoxW(GetForegroundWindow(), said.c_str(), u"Remove Programs", MB_OK);
    open_remove_page();
}

void tap(POINT at) {
    if (!g_state.remove_page) {
        if (!g_state.rows.empty() && inside(g_state.rows[0], at))
            open_remove_page();
        return;
    }
    for (std::size_t i = 0; i < g_state.rows.size(); ++i)
        if (inside(g_state.rows[i], at))
            g_state.chosen = int(i);
    if (g_state.chosen >= 0 && inside(g_state.remove_button, at))
        remove_chosen();
}

// Up and Down choose a program, Enter (the action button) opens the page or removes the chosen one.
void key(UINT virtual_key) {
    const int count = int(g_state.applications.size());
    if (!g_state.remove_page) {
        if (virtual_key == VK_RETURN)
            open_remove_page();
    } else if (virtual_key == VK_UP && count > 0) {
        g_state.chosen = g_state.chosen <= 0 ? 0 : g_state.chosen - 1;
    } else if (virtual_key == VK_DOWN && count > 0) {
        g_state.chosen = std::min(g_state.chosen + 1, count - 1);
    } else if (virtual_key == VK_RETURN && g_state.chosen >= 0) {
        remove_chosen();
    }
}

} // namespace

stand_in::Page settings_page(bool remove_programs) {
    g_state = State();
    if (remove_programs)
        open_remove_page();
    return stand_in::Page{u"Settings", paint, tap, key};
}

} // namespace ctlpnl

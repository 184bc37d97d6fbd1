/*
 * Keeps one page's state and hands the window three callbacks that work on it: painting, taps and
 * keys. Painting also records where the rows and the button lie, and taps are tested against those
 * rectangles, so the layout is worked out in one place. Opening the removal list reads the
 * installed applications afresh and drops the choice. A removal asks first, reports its outcome
 * and then opens the list again.
 */
#include "device/programs/ctlpnl/remove_programs_page.h"

#include "device/programs/installer/package_install.h"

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
    // Index into applications, or -1 while nothing is chosen.
    int chosen = -1;
    RECT remove_button{};
    // After the list is painted, rows[i] is the rectangle of applications[i]; programs that do not
    // fit have no entry. On the first page rows[0] is the "Remove Programs" entry.
    std::vector<RECT> rows;
};

// The callbacks are plain functions without a context argument, so what they share lives here, for
// one page at a time.
State g_state;

using stand_in::fill;
using stand_in::inside;

void paint(HDC dc, const RECT& client) {
    const stand_in::PagePainter page(dc, client,
                                     g_state.remove_page ? u"Remove Programs" : u"System");
    const int row = page.row;
    g_state.rows.clear();
    int y = page.top;
    if (!g_state.remove_page) {
        const RECT entry{page.left, y, page.right, y + row};
        page.text(u"Remove Programs", entry, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        fill(dc, RECT{entry.left, entry.bottom, entry.right, entry.bottom + 1},
             RGB(0xC0, 0xC0, 0xC0));
        g_state.rows.push_back(entry);
        return;
    }
    page.text(u"Programs in storage memory:", RECT{page.left, y, page.right, y + row},
              DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    y += row;
    // Leaves room below for the button and a margin on either side of it. With client.bottom 300,
    // margin 10 and row 20, the list ends at 260 and the button spans 270 to 290, so no tap hits
    // both.
    const RECT list{page.left, y, page.right, client.bottom - 2 * page.margin - row};
    fill(dc, list, kBlue);
    fill(dc, RECT{list.left + 1, list.top + 1, list.right - 1, list.bottom - 1},
         RGB(0xFF, 0xFF, 0xFF));
    for (std::size_t i = 0; i < g_state.applications.size(); ++i) {
        const RECT entry{list.left + 1, list.top + 1 + int(i) * row, list.right - 1,
                         list.top + 1 + int(i + 1) * row};
        // A row that would cross the list's lower edge is neither drawn nor recorded, so it cannot
        // be tapped. Stopping here, not skipping, keeps the indexes of rows and applications
        // equal.
        if (entry.bottom > list.bottom)
            break;
        const bool chosen = int(i) == g_state.chosen;
        if (chosen) {
            fill(dc, entry, kBlue);
            SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
        }
        page.text(
            g_state.applications[i],
            RECT{entry.left + page.margin, entry.top, entry.right - page.margin, entry.bottom},
            DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        // Without this the next row's text would be white on the white list.
        if (chosen)
            SetTextColor(dc, kInk);
        g_state.rows.push_back(entry);
    }
    if (g_state.applications.empty())
        page.text(u"No programs were installed.",
                  RECT{list.left + page.margin, list.top, list.right - page.margin, list.top + row},
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    const int width = page.unit * 3 / 4;
    g_state.remove_button = RECT{page.right - width, client.bottom - page.margin - row, page.right,
                                 client.bottom - page.margin};
    stand_in::draw_button(dc, g_state.remove_button, u"Remove", g_state.chosen >= 0);
}

void open_remove_page() {
    g_state.remove_page = true;
    g_state.applications = installer::installed_applications();
    g_state.chosen = -1;
}

// Needs a chosen program: with -1 the index below would be out of range. Both callers, tap and
// key, test for that first.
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
    // Runs after a failed removal too: the list is read again because positions may have shifted,
    // and the choice is cleared so that an old index cannot name another program.
    open_remove_page();
}

void tap(POINT at) {
    if (!g_state.remove_page) {
        if (!g_state.rows.empty() && inside(g_state.rows[0], at))
            open_remove_page();
        // Ends here even when the list was just opened, so the same tap does not also choose a
        // program in it.
        return;
    }
    for (std::size_t i = 0; i < g_state.rows.size(); ++i)
        if (inside(g_state.rows[i], at))
            g_state.chosen = int(i);
    if (g_state.chosen >= 0 && inside(g_state.remove_button, at))
        remove_chosen();
}

// Up and Down choose a program, Enter (the action button) opens the page or removes the chosen one.
bool key(UINT virtual_key) {
    const int count = int(g_state.applications.size());
    // The first press of either arrow chooses the first program: from -1, Up gives 0 and Down
    // gives min(0, count - 1), also 0. At the ends the choice stays put, so with three programs
    // Down at 2 gives min(3, 2) = 2.
    if (!g_state.remove_page && virtual_key == VK_RETURN)
        open_remove_page();
    else if (g_state.remove_page && virtual_key == VK_UP && count > 0)
        g_state.chosen = g_state.chosen <= 0 ? 0 : g_state.chosen - 1;
    else if (g_state.remove_page && virtual_key == VK_DOWN && count > 0)
        g_state.chosen = std::min(g_state.chosen + 1, count - 1);
    else if (g_state.remove_page && virtual_key == VK_RETURN && g_state.chosen >= 0)
        remove_chosen();
    else
        return false;
    return true;
}

} // namespace

stand_in::Page settings_page(bool remove_programs) {
    // Starts from a fresh state, so a choice or list from an earlier page is not carried over.
    g_state = State();
    if (remove_programs)
        open_remove_page();
    return stand_in::Page{u"Settings", paint, tap, key};
}

} // namespace ctlpnl

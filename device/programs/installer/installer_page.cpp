/*
 * Shows the installer's choices and runs the installation from them. `installer_page` fills the
 * shared `g_state` and hands out `paint`, `tap` and `key`, which all work on it. Painting also
 * stores the rectangles of the rows and buttons, and `tap` compares its point with those, so what
 * can be tapped is what was painted last. Both `tap` and `key` can start `install`, which leaves
 * its outcome in `g_state` for `installed_ok` to return after the page has closed.
 */
#include "device/programs/installer/installer_page.h"

#include "device/programs/installer/package_install.h"

#include "platform/dialog.h"
#include "platform/gdi_text.h"
#include "platform/keys.h"
#include "platform/message.h"
#include "platform/window.h"

namespace installer {
namespace {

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

// The page's callbacks get no context argument, so their state lives here, and there can be only
// one such page at a time.
State g_state;

// A choice row: a square mark, filled when chosen, and its label.
void choice(const stand_in::PagePainter& page, HDC dc, const RECT& row, const std::u16string& label,
            bool chosen) {
    // The mark is centred in the row: with a row from 100 to 124 and a mark of 12, its top is at
    // 106.
    const int mark = page.unit / 8;
    const int top = (row.top + row.bottom - mark) / 2;
    const RECT outer{row.left, top, row.left + mark, top + mark};
    stand_in::fill(dc, outer, kBlue);
    // An unchosen mark is the same blue square with white painted over all but a one-pixel edge.
    if (!chosen)
        stand_in::fill(dc, RECT{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1},
                       RGB(0xFF, 0xFF, 0xFF));
    page.text(label, RECT{outer.right + page.margin, row.top, row.right, row.bottom},
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void paint(HDC dc, const RECT& client) {
    const stand_in::PagePainter page(dc, client, u"Install " + g_state.application);
    const int row = page.row;
    int y = page.top;
    // The package's name and its folder on lines of their own: a path has no spaces to break at.
    const std::size_t slash = g_state.package.find_last_of(u'\\');
    const std::u16string name =
        slash == std::u16string::npos ? g_state.package : g_state.package.substr(slash + 1);
    const UINT line = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    page.text(u"From \"" + name + u"\"", RECT{page.left, y, page.right, y + row}, line);
    y += row;
    if (slash != std::u16string::npos)
        page.text(u"in \"" + g_state.package.substr(0, slash) + u"\"",
                  RECT{page.left, y, page.right, y + row}, line);
    // The step is taken even when the package has no folder to show, so the rows below keep their
    // places.
    y += row + page.margin;
    page.text(u"Install to:", RECT{page.left, y, page.right, y + row},
              DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    y += row;
    g_state.device_row = RECT{page.left + page.margin, y, page.right, y + row};
    choice(page, dc, g_state.device_row, u"Device", !g_state.on_card);
    y += row;
    // Cleared on each painting, so without a card no rectangle of an earlier painting remains for
    // `tap` to find.
    g_state.card_row = RECT{};
    if (!g_state.card.empty()) {
        g_state.card_row = RECT{page.left + page.margin, y, page.right, y + row};
        // The card's folder starts with a backslash, which the label leaves out.
        choice(page, dc, g_state.card_row, g_state.card.substr(1), g_state.on_card);
    }
    // The buttons are laid out from the right edge. With a unit of 96 and a margin of 8, each is
    // 72 wide: Cancel starts 72 left of the edge and Install 152, which leaves the margin between
    // them.
    const int width = page.unit * 3 / 4;
    const int bottom = client.bottom - page.margin;
    g_state.install = RECT{page.right - 2 * width - page.margin, bottom - row,
                           page.right - width - page.margin, bottom};
    g_state.cancel = RECT{page.right - width, bottom - row, page.right, bottom};
    stand_in::draw_button(dc, g_state.install, u"Install", true);
    stand_in::draw_button(dc, g_state.cancel, u"Cancel", true);
}

void install() {
    // The card's folder already has its leading backslash, so "\Storage Card" gives "\Storage
    // Card\Program Files".
    const std::u16string program_files =
        g_state.on_card ? g_state.card + u"\\Program Files" : u"\\Program Files";
    const InstallResult result = install_package(g_state.package, program_files);
    // Stored before the box and the quit message, since `WinMain` takes its exit code from this
    // flag once the page is done.
    g_state.ok = result.ok;
    const std::u16string said =
        result.ok
            ? g_state.application + u" was installed in \"" + result.folder + u"\"."
            : u"\"" + g_state.package + u"\" cannot be installed: " + widen(result.error) + u".";
    MessageBoxW(GetForegroundWindow(), said.c_str(), u"Installation", MB_OK);
    // A failed installation closes the page too; another try means starting the installer again.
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
bool key(UINT virtual_key) {
    // Up and Down set a fixed choice and do not toggle, so repeating one changes nothing. Without
    // a card, Down leaves the device chosen.
    if (virtual_key == VK_UP)
        g_state.on_card = false;
    else if (virtual_key == VK_DOWN)
        g_state.on_card = !g_state.card.empty();
    else if (virtual_key == VK_RETURN)
        install();
    else if (virtual_key == VK_ESCAPE)
        PostQuitMessage(2);
    else
        return false;
    return true;
}

} // namespace

stand_in::Page installer_page(const std::u16string& package, const std::u16string& application,
                              const std::u16string& card) {
    // Starting from a fresh state keeps an earlier outcome from showing through. `ok` stays false
    // until an installation succeeds, so a cancelled page counts as not installed.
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

// "Tap pad", "\Windows\tappad.exe": a page that draws a mark where it is tapped and counts the
// taps, so taps a macro replays can be seen and checked. The title reads "Tap pad" and the count
// shows on the page; the OK button closes it.
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/src/gdi/plain_drawing.h"

#include "platform/gdi_text.h"
#include "platform/program_entry.h"

#include <string>
#include <vector>

namespace {

// The marks kept on the page; older ones fade from it.
constexpr std::size_t kMarks = 64;

struct Pad {
    std::vector<POINT> marks;
    unsigned count = 0;
};

Pad g_pad;

int dpi_of(HDC dc) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    return dpi > 0 ? dpi : 96;
}

void paint(HDC dc, const RECT& client) {
    const int dpi = dpi_of(dc);
    const auto px = [dpi](int at_96) { return platform::gdi::scaled(at_96, dpi); };
    platform::gdi::fill_solid(dc, client, RGB(0xFF, 0xFF, 0xFF));
    SetBkMode(dc, TRANSPARENT);
    HFONT font = platform::gdi::tahoma_font(px(13), true);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0x1F, 0x3A, 0x66));
    std::u16string text = u"Taps: ";
    for (char c : std::to_string(g_pad.count))
        text += char16_t(c);
    RECT line{client.left + px(6), client.top + px(4), client.right - px(6), client.top + px(22)};
    DrawTextW(dc, text.c_str(), int(text.size()), &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (g_pad.count == 0) {
        SetTextColor(dc, RGB(0x70, 0x70, 0x70));
        RECT hint{client.left, line.bottom, client.right, client.bottom};
        DrawTextW(dc, u"Tap anywhere", 12, &hint, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    platform::gdi::fill_solid(dc, RECT{line.left, line.bottom, line.right, line.bottom + 1},
                              RGB(0x1F, 0x3A, 0x66));
    // Each mark: a dot in a double ring, the newest in red.
    const int r = px(7), dot = px(2);
    for (std::size_t i = 0; i < g_pad.marks.size(); ++i) {
        const POINT p = g_pad.marks[i];
        const COLORREF colour =
            i + 1 == g_pad.marks.size() ? RGB(0xD0, 0x20, 0x20) : RGB(0x1E, 0x4A, 0x9A);
        for (int ring = r; ring > r - 2; --ring)
            platform::gdi::frame_rounded(
                dc, RECT{p.x - ring, p.y - ring, p.x + ring + 1, p.y + ring + 1}, colour);
        platform::gdi::fill_solid(dc, RECT{p.x - dot, p.y - dot, p.x + dot + 1, p.y + dot + 1},
                                  colour);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

void tap(POINT at) {
    ++g_pad.count;
    g_pad.marks.push_back(at);
    if (g_pad.marks.size() > kMarks)
        g_pad.marks.erase(g_pad.marks.begin());
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return stand_in::run_page(stand_in::Page{u"Tap pad", paint, tap});
}

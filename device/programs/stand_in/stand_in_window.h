#pragma once
// The window of a small stand-in system program (control panels, the browser, the Tap pad): the
// work area filled with the program's page, closed by its OK button, Back (a key the page does
// not take), the Smartphone's "Done" soft key or WM_CLOSE.
#include "platform/gdi.h"

#include <string>

namespace stand_in {

// A page: the window's title, its painting of the client area, and what a tap does (the page is
// painted again after it); no tap handler: taps do nothing.
struct Page {
    std::u16string title;
    void (*paint)(HDC dc, const RECT& client) = nullptr;
    void (*tap)(POINT at) = nullptr;
    // What a key does, true when the page took it (it is painted again then); other keys, and
    // every key without a handler, go on to the window's default handling.
    bool (*key)(UINT virtual_key) = nullptr;
    // A menu bar with "Menu" on the right soft key: its items are listed afresh each time it
    // opens, with commands from 100 to 39999, and a chosen item's command goes to `command`
    // (the page is painted again after it). No `menu`: no menu bar.
    void (*menu)(HMENU popup) = nullptr;
    void (*command)(UINT id) = nullptr;
    // Where the stylus moves while it is down on the page (after `tap` had the press), true
    // when the page changed and is painted again. No handler: moves do nothing.
    bool (*drag)(POINT at) = nullptr;
};

// Drawing shared by the pages: the size unit (the screen's dots per inch, 96 or 192), a filled
// rectangle, and a button with its label (grey when it cannot be pressed).
int page_unit(HDC dc);
void fill(HDC dc, const RECT& r, COLORREF colour);
void draw_button(HDC dc, const RECT& r, const std::u16string& label, bool enabled);
bool inside(const RECT& r, POINT p);

// A page's painting begun: the white page, its heading with a rule under it, and the body's font
// and ink selected until it ends.
class PagePainter {
public:
    PagePainter(HDC dc, const RECT& client, const std::u16string& heading);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void text(const std::u16string& line, RECT r, UINT format) const;

    int unit;   // the screen's dots per inch
    int margin; // around the page and between its parts
    int row;    // the height of a line of choice
    int left;   // the body's edges
    int right;
    int top; // where the body begins

private:
    HDC dc_;
    HFONT heading_;
    HFONT body_;
    HGDIOBJ old_;
};

// Shows the page and serves it until it closes. The program's exit code.
int run_page(const Page& page);

// A page titled `title`, with `heading` and `detail` written on it.
int run_window(const std::u16string& title, const std::u16string& heading,
               const std::u16string& detail);

} // namespace stand_in

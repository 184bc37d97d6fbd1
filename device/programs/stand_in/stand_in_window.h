#pragma once
// The window of a small stand-in system program (control panels, the browser, the Tap pad): the
// work area filled with the program's page, closed by its OK button or WM_CLOSE.
#include "platform/gdi.h"

#include <string>

namespace stand_in {

// A page: the window's title, its painting of the client area, and what a tap does (the page is
// painted again after it); no tap handler: taps do nothing.
struct Page {
    std::u16string title;
    void (*paint)(HDC dc, const RECT& client) = nullptr;
    void (*tap)(POINT at) = nullptr;
    // What a key does (the page is painted again after it); none: keys do nothing.
    void (*key)(UINT virtual_key) = nullptr;
};

// Drawing shared by the pages: the size unit (the screen's dots per inch, 96 or 192), a filled
// rectangle, and a button with its label (grey when it cannot be pressed).
int page_unit(HDC dc);
void fill(HDC dc, const RECT& r, COLORREF colour);
void draw_button(HDC dc, const RECT& r, const std::u16string& label, bool enabled);
bool inside(const RECT& r, POINT p);

// Shows the page and serves it until it closes. The program's exit code.
int run_page(const Page& page);

// A page titled `title`, with `heading` and `detail` written on it.
int run_window(const std::u16string& title, const std::u16string& heading,
               const std::u16string& detail);

} // namespace stand_in

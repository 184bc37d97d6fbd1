/*
 * Turns a font description into a GDI font and draws single lines with it on the canvas's DC. The
 * height follows font_height's fixed 96 dpi; the screen's own dpi is only logged. Drawing changes
 * the DC's text colour, font and background mode, then puts them back for whoever draws next.
 */
#include "ui/draw/font_rep.h"

#include "foundation/log.h"

#include <algorithm>

namespace ui {
namespace {

UINT horizontal_flag(int index) {
    // Indexes other than 1 and 2 fall back to left, as vertical_flag falls back to top.
    return index == 1 ? DT_CENTER : index == 2 ? DT_RIGHT : DT_LEFT;
}

UINT vertical_flag(int index) {
    return index == 1 ? DT_VCENTER : index == 2 ? DT_BOTTOM : DT_TOP;
}

int screen_dpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

FontRep::FontRep(const FontDesc& desc) {
    LOGFONTW log_font{};
    // lfFaceName holds 32 characters, so 31 leave room for the closing zero; a longer face name is
    // cut.
    std::size_t length = std::min<std::size_t>(31, desc.face.size());
    std::copy_n(desc.face.data(), length, log_font.lfFaceName);
    log_font.lfFaceName[length] = 0;
    // Size 12 at scale 1 gives (96 * 12 + 36) / 72, cut to 16, so the height is -16.
    log_font.lfHeight = font_height(desc.size, desc.scale);
    log_font.lfWeight = desc.bold ? FW_BOLD : FW_NORMAL;
    log_font.lfItalic = desc.italic ? 1 : 0;
    log_font.lfUnderline = desc.underline ? 1 : 0;
    log_font.lfCharSet = DEFAULT_CHARSET;
    log_font.lfQuality = DEFAULT_QUALITY;
    os::log_stream() << "dpiy=" << screen_dpi() << " log_font.lfHeight=" << int(log_font.lfHeight)
                     << "}\n";
    font_ = CreateFontIndirectW(&log_font);
    if (!font_)
        os::log_stream() << "ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() {
    if (font_)
        DeleteObject(font_);
}

int FontRep::draw_text(Canvas& canvas, Colour colour, const std::u16string& text, Point position,
                       Point size, int horizontal, int vertical, UINT extra_flags) const {
    UINT format =
        horizontal_flag(horizontal) | vertical_flag(vertical) | extra_flags | DT_SINGLELINE;
    HDC dc = canvas.dc();
    COLORREF old_colour = SetTextColor(dc, colour.colorref());
    HGDIOBJ old_font = font_ ? SelectObject(dc, font_) : nullptr;
    int old_mode = SetBkMode(dc, TRANSPARENT);
    RECT rect{position.x, position.y, position.x + size.x, position.y + size.y};
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, format);
    if (old_mode)
        SetBkMode(dc, old_mode);
    if (old_font)
        SelectObject(dc, old_font);
    SetTextColor(dc, old_colour);
    return 0;
}

} // namespace ui

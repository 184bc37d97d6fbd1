// DrawTextW, text extents and metrics: text laid out in lines and rendered into the DC's surface.
#include "platform/gdi.h"
#include "text_layout.h"

#include <algorithm>
#include <cstdint>

using namespace platform::gdi;
using namespace platform::fonts;

namespace {

// The DC and its font, copied out under the drawing lock.
struct TextTarget {
    // Shared ownership keeps both objects alive through the call, even if another thread deletes
    // their handles meanwhile.
    std::shared_ptr<DeviceContext> dc;
    std::shared_ptr<TextFont> font;
};

bool open_text_target(HDC handle, TextTarget& target) {
    target.dc = lookup_as<DeviceContext>(handle);
    if (!target.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        // The selected font can change, so it is read under the lock, which ends with this block,
        // before callers take the font's own mutex.
        std::lock_guard<std::mutex> guard(gdi_mutex());
        target.font = std::dynamic_pointer_cast<TextFont>(target.dc->font);
    }
    if (!target.font)
        target.font = default_font();
    return true;
}

// A count of -1 means text up to its terminating zero. Null text passes only with a count of 0,
// and callers then use an empty string.
bool text_length(LPCWSTR text, int count, std::size_t& length) {
    if (count < -1 || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (count >= 0) {
        length = std::size_t(count);
        return true;
    }
    length = 0;
    while (text[length])
        ++length;
    return true;
}

// Draws in device coordinates and touches only pixels inside `clip`. The text colour is converted
// once, since most covered pixels need just that value.
class Painter {
public:
    Painter(Surface& surface, const RECT& clip, COLORREF colour)
        : surface_(surface), clip_(clip), colour_(colour), raw_(surface.from_colour(colour)),
          blends_(surface.bits_per_pixel() >= 16) {}

    void fill(long long left, long long top, long long right, long long bottom, COLORREF colour) {
        std::uint32_t raw = surface_.from_colour(colour);
        // Cutting the range to the clip first bounds the loops and keeps the casts to int in
        // range, however far the text lies outside.
        for (long long y = std::max<long long>(top, clip_.top);
             y < std::min<long long>(bottom, clip_.bottom); ++y)
            for (long long x = std::max<long long>(left, clip_.left);
                 x < std::min<long long>(right, clip_.right); ++x)
                surface_.put(int(x), int(y), raw);
    }

    void glyph(const Glyph& g, long long x0, long long y0) {
        for (int y = 0; y < g.rows; ++y) {
            long long py = y0 + y;
            if (py < clip_.top || py >= clip_.bottom)
                continue;
            for (int x = 0; x < g.width; ++x) {
                long long px = x0 + x;
                if (px < clip_.left || px >= clip_.right)
                    continue;
                blend(int(px), int(py),
                      g.coverage[std::size_t(y) * std::size_t(g.width) + std::size_t(x)]);
            }
        }
    }

private:
    // Grey levels mix with what is there; palette surfaces take whole pixels only.
    void blend(int x, int y, unsigned coverage) {
        if (coverage == 0)
            return;
        // Full coverage needs no look at the pixel below. On a palette surface coverage 128 sets
        // the pixel and 127 leaves it alone.
        if (coverage == 255 || !blends_) {
            if (coverage >= 128 || blends_)
                surface_.put(x, y, raw_);
            return;
        }
        COLORREF under = surface_.to_colour(surface_.get(x, y));
        auto mix = [coverage](unsigned over, unsigned back) {
            // Adding 127 rounds to the nearest: 200 over 100 at coverage 51 is 30727 / 255, which
            // gives 120.
            return (over * coverage + back * (255 - coverage) + 127) / 255;
        };
        surface_.put(x, y,
                     surface_.from_colour(RGB(mix(GetRValue(colour_), GetRValue(under)),
                                              mix(GetGValue(colour_), GetGValue(under)),
                                              mix(GetBValue(colour_), GetBValue(under)))));
    }

    Surface& surface_;
    RECT clip_;
    COLORREF colour_;
    std::uint32_t raw_;
    bool blends_;
};

// The caller holds the font's mutex, since glyph lookups may reach the face. `rect` and `top` are
// in the DC's coordinates; the origin is added here.
void draw_lines(const TextTarget& target, TextFont& font, const std::vector<TextLine>& lines,
                const RECT& rect, long long top, UINT format) {
    DeviceContext& dc = *target.dc;
    Surface* surface = dc.target();
    if (!surface)
        return;
    RECT clip = dc.device_clip();
    // The rectangle is moved to device coordinates before the intersection. DT_NOCLIP lifts only
    // this limit, so the device clip still holds.
    if (!(format & DT_NOCLIP))
        clip =
            intersect(clip, offset_rect(rect.left, rect.top, rect.right, rect.bottom, dc.origin));
    if (is_empty(clip))
        return;
    Painter painter(*surface, clip, dc.text_colour);
    const FaceMetrics& metrics = font.metrics();
    const int cell = font.cell_height();
    long long y = top + dc.origin.y;
    for (const TextLine& line : lines) {
        long long x = rect.left;
        // In a rectangle from 10 to 110, a centred line of width 40 starts at 40. One of width 120
        // starts at 0 and sticks out equally on both sides.
        if (format & DT_CENTER)
            x = (static_cast<long long>(rect.left) + rect.right - line.width) / 2;
        else if (format & DT_RIGHT)
            x = static_cast<long long>(rect.right) - line.width;
        x += dc.origin.x;
        // The background goes first, or it would cover the glyphs. It spans the line's own width,
        // not the whole rectangle.
        if (dc.bk_mode == OPAQUE)
            painter.fill(x, y, x + line.width, y + cell, dc.bk_colour);
        long long baseline = y + metrics.ascent;
        long long pen = x;
        for (std::size_t i = 0; i < line.text.size();) {
            // next_code_point moves `i` on, which is why the loop has no step of its own; a
            // surrogate pair becomes one glyph.
            const Glyph& g = font.glyph(next_code_point(line.text.data(), line.text.size(), i));
            painter.glyph(g, pen + g.left, baseline - g.top);
            pen += g.advance;
        }
        if (font.underline()) {
            // Drawn after the glyphs in the text colour, as one bar across the line, so it has no
            // gaps between characters.
            long long row = baseline + metrics.underline_offset;
            painter.fill(x, row, x + line.width, row + metrics.underline_thickness, dc.text_colour);
        }
        y += cell;
    }
}

} // namespace

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    TextTarget target;
    std::size_t length = 0;
    if (!open_text_target(dc, target) || !text_length(text, count, length))
        return 0;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TextFont& font = *target.font;
    // Held through layout and drawing, because both use the font and calls into its face must not
    // overlap.
    std::lock_guard<std::mutex> guard(font.mutex());
    std::u16string content(text ? text : u"", length);
    // The difference of two LONG values can overflow 32 bits, so it is taken in 64. A reversed
    // rectangle counts as width 0.
    long long rect_width = static_cast<long long>(rect->right) - rect->left;
    int width = int(std::clamp<long long>(rect_width, 0, 0x3FFFFFFF));
    std::vector<TextLine> lines = layout_text(font, content, format, width);
    const int cell = font.cell_height();
    long long height = static_cast<long long>(cell) * static_cast<long long>(lines.size());
    // Measuring moves only the right and bottom edges and draws nothing. Two lines of cell 16, the
    // wider 50, from left 10 and top 5 give right 60, bottom 37 and a result of 32.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, line.width);
        rect->right =
            LONG(std::min<long long>(static_cast<long long>(rect->left) + widest, 0x3FFFFFFF));
        rect->bottom = LONG(std::min<long long>(rect->top + height, 0x3FFFFFFF));
        return int(std::min<long long>(height, 0x3FFFFFFF));
    }
    long long top = rect->top;
    // Vertical alignment applies to single-line text only; other text starts at the rectangle's
    // top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = (static_cast<long long>(rect->top) + rect->bottom - cell) / 2;
        else if (format & DT_BOTTOM)
            top = static_cast<long long>(rect->bottom) - cell;
    }
    draw_lines(target, font, lines, *rect, top, format);
    // The result runs from the rectangle's top to the end of the text, so it includes the
    // alignment shift: cell 16 centred in height 40 starts at 12 and returns 28.
    return int(std::clamp<long long>(top - rect->top + height, 0, 0x3FFFFFFF));
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    TextTarget target;
    std::size_t length = 0;
    if (!open_text_target(dc, target) || !text_length(text, count, length))
        return FALSE;
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(target.font->mutex());
    size->cx = target.font->width(text ? text : u"", length);
    // The height is that of one cell even for empty text, and line breaks do not add to it.
    size->cy = target.font->cell_height();
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    TextTarget target;
    if (!open_text_target(dc, target))
        return FALSE;
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TextFont& font = *target.font;
    const FaceMetrics& m = font.metrics();
    const LOGFONTW& d = font.description();
    *metrics = TEXTMETRICW{};
    // Fields not assigned below keep the 0 from the clearing above.
    metrics->tmHeight = font.cell_height();
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internal_leading;
    metrics->tmAveCharWidth = m.average_width;
    metrics->tmMaxCharWidth = m.max_width;
    // Weight, italic and underline echo the logical font's description, not the face that was
    // matched. The weight is narrowed to two values: 600 reports FW_BOLD, 599 FW_NORMAL.
    metrics->tmWeight = d.lfWeight >= 600 ? FW_BOLD : FW_NORMAL;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = u'\xFFFC';
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmItalic = d.lfItalic ? 1 : 0;
    metrics->tmUnderlined = d.lfUnderline ? 1 : 0;
    metrics->tmCharSet = DEFAULT_CHARSET;
    return TRUE;
}

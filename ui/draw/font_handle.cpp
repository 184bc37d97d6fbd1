/*
 * Counts references to cached fonts and passes drawing on to the shared FontRep. Each handle is
 * also a cache user through cache_use_, declared before entry_, so the map exists before get runs
 * and outlives the release in the destructor. The ellipsis drawing searches with measured widths,
 * then hands one final string to draw_text.
 */
#include "ui/draw/font_handle.h"

#include "ui/draw/font_rep.h"

namespace ui {

FontHandle::FontHandle() = default;

FontHandle::FontHandle(const FontDesc& desc) : entry_(FontCache::get(desc)) {}

FontHandle::FontHandle(const FontHandle& other) : entry_(other.entry_) {
    if (entry_)
        entry_->second.use_count++;
}

FontHandle& FontHandle::operator=(const FontHandle& other) {
    // Handles on the same entry, self-assignment included, are left alone, so no count is touched.
    if (entry_ != other.entry_) {
        if (other.entry_)
            other.entry_->second.use_count++;
        if (entry_)
            FontCache::release(entry_);
        entry_ = other.entry_;
    }
    return *this;
}

FontHandle::~FontHandle() {
    if (entry_)
        FontCache::release(entry_);
}

FontRep* FontHandle::font() const {
    return entry_ ? entry_->second.rep.get() : nullptr;
}

Point FontHandle::measure_text(const std::u16string& text) const {
    FontRep* rep = font();
    if (!rep)
        return {0, 0};
    HDC screen = GetDC(nullptr);
    if (!screen)
        return {0, 0};
    HGDIOBJ previous = rep->font() ? SelectObject(screen, rep->font()) : nullptr;
    RECT rect{0, 0, 1, 1};
    // Single line, as draw_text shows it: line feeds do not start new lines there either.
    int height = DrawTextW(screen, text.c_str(), int(text.size()), &rect,
                           DT_CALCRECT | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
    if (previous)
        SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    // The rectangle starts 1 wide, so empty text is given width 0 explicitly.
    return {text.empty() ? 0 : int(rect.right), height};
}

void FontHandle::draw_text(Canvas& canvas, Colour colour, const std::u16string& text,
                           Point position, Point size, int horizontal, int vertical) const {
    if (FontRep* rep = font())
        rep->draw_text(canvas, colour, text, position, size, horizontal, vertical, DT_NOPREFIX);
}

void FontHandle::draw_text_ellipsis(Canvas& canvas, Colour colour, const std::u16string& text,
                                    Point position, Point size, int horizontal,
                                    int vertical) const {
    if (!font())
        return;
    if (text.empty() || measure_text(text).x <= size.x) {
        draw_text(canvas, colour, text, position, size, horizontal, vertical);
        return;
    }
    const std::u16string ellipsis(1, u'\u2026');
    int e = measure_text(ellipsis).x;
    std::size_t lo = 0, hi = text.size();
    // Binary search for the cut: a prefix of lo characters fits beside the ellipsis, or lo is 0;
    // one of hi does not. With 5 characters of which 3 fit, (lo, hi) goes (0, 5), (2, 5), (3, 5),
    // (3, 4) and stops at lo = 3. If not even one fits, the ellipsis is drawn alone.
    for (;;) {
        std::size_t mid = (lo + hi) / 2;
        long long w = measure_text(text.substr(0, mid)).x;
        if (w + e >= size.x) {
            if (hi == mid)
                break;
            hi = mid;
        } else {
            if (lo == mid)
                break;
            lo = mid;
        }
    }
    draw_text(canvas, colour, text.substr(0, lo) + ellipsis, position, size, horizontal, vertical);
}

} // namespace ui

#pragma once
// A shared, reference-counted skin font: all text of the framework is drawn and measured through
// one.
#include "ui/draw/canvas.h"
#include "ui/draw/colour.h"
#include "ui/draw/font_cache.h"
#include "ui/draw/point.h"

#include <string>

namespace ui {

class FontRep;

class FontHandle {
public:
    // An empty handle: draws nothing, measures (0, 0).
    FontHandle();
    explicit FontHandle(const FontDesc& desc);
    FontHandle(const FontHandle& other);
    FontHandle& operator=(const FontHandle& other);
    ~FontHandle();

    FontRep* font() const;
    bool empty() const { return entry_ == nullptr; }

    // (width, height) of the text as one line, the way draw_text shows it.
    Point measure_text(const std::u16string& text) const;
    // One line in the skin's alignment indexes, without prefix processing, clipped to the
    // rectangle.
    void draw_text(Canvas& canvas, Colour colour, const std::u16string& text, Point position,
                   Point size, int horizontal, int vertical) const;
    // Like draw_text; a text wider than the rectangle becomes its longest prefix whose width plus
    // that of U+2026 stays below the rectangle's width, followed by U+2026.
    void draw_text_ellipsis(Canvas& canvas, Colour colour, const std::u16string& text,
                            Point position, Point size, int horizontal, int vertical) const;

private:
    struct CacheUse {
        CacheUse() { FontCache::add_user(); }
        ~CacheUse() { FontCache::remove_user(); }
    };
    CacheUse cache_use_;
    FontCache::Entry* entry_ = nullptr;
};

} // namespace ui

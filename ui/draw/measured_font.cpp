/*
 * Creates a GDI font for a description and reads its metrics while the font is briefly selected
 * into the screen DC. The requested height comes from a table for small sizes and from a 96 dpi
 * formula beyond it. Default-built holders share one MeasuredFont of size 0, which has no platform
 * font.
 */
#include "ui/draw/measured_font.h"

#include "foundation/log.h"
#include "foundation/stopwatch.h"

#include <algorithm>
#include <new>

namespace ui {
namespace {

constexpr std::size_t kFaceLength = LF_FACESIZE - 1;

void read_metrics(MeasuredFont& font) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = screen ? SelectObject(screen, font.font) : nullptr;
    TEXTMETRICW metrics{};
    if (!screen || !GetTextMetricsW(screen, &metrics)) {
        os::log_stream() << "GetTextMetrics failed: {" << font.desc.face << "}\n";
        // Cleared again so that a failed read leaves the three metrics at 0.
        metrics = TEXTMETRICW{};
    }
    font.descent = metrics.tmDescent;
    font.height = metrics.tmHeight;
    font.internal_leading = metrics.tmInternalLeading;
    if (previous)
        SelectObject(screen, previous);
    if (screen)
        ReleaseDC(nullptr, screen);
}

} // namespace

LONG measured_font_height(int size, int scale) {
    // Size 12 at scale 1 takes table entry 12 and gives -16; a product of 20 is past the table and
    // gives -1920 / 72, cut to -26. Negative products skip the table and come out positive. The
    // product is 64-bit so that it cannot overflow.
    const std::int64_t a = std::int64_t(size) * scale;
    if (a >= 0 && a < std::int64_t(small_font_heights.size()))
        return -small_font_heights[std::size_t(a)];
    return LONG(-(96 * a) / 72);
}

MeasuredFont::MeasuredFont(const FontDesc& desc) : desc(desc) {
    if (desc.size == 0)
        return;
    os::Stopwatch stopwatch;
    LOGFONTW request{};
    request.lfHeight = measured_font_height(desc.size, desc.scale);
    request.lfWeight = desc.bold ? FW_BOLD : FW_NORMAL;
    request.lfItalic = desc.italic ? 1 : 0;
    request.lfUnderline = desc.underline ? 1 : 0;
    request.lfCharSet = DEFAULT_CHARSET;
    request.lfQuality = CLEARTYPE_QUALITY;
    const std::size_t length = std::min(kFaceLength, desc.face.size());
    std::copy_n(desc.face.data(), length, request.lfFaceName);
    request.lfFaceName[length] = 0;
    font = CreateFontIndirectW(&request);
    if (!font)
        os::log_stream() << "ERROR: FontRep::FontRep() Failed to create font\n";
    os::log_stream() << "Creating font: {" << desc.face << "} elapsed=" << stopwatch.elapsed()
                     << "\n";
    // Without a font there is nothing to measure.
    if (font)
        read_metrics(*this);
}

MeasuredFont::~MeasuredFont() {
    if (font)
        DeleteObject(font);
}

FontHolder::FontHolder() : SharedHolder(default_font()) {}

const FontHolder& default_font() {
    // This must use the pointer constructor: a default-built holder would call default_font again
    // while the static is still being made.
    static const FontHolder holder(new (std::nothrow) MeasuredFont(FontDesc(u"Empty", 0, 1)));
    return holder;
}

} // namespace ui

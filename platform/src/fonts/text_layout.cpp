#include "text_layout.h"

namespace platform::fonts {
namespace {

constexpr char16_t kEllipsis = u'\u2026';

int width_of(TextFont& font, const std::u16string& text, std::size_t begin, std::size_t end) {
    return font.width(text.data() + begin, end - begin);
}

// Where a word wider than the width is broken: after its last separator that fits, else after
// its last character that fits (at least one, and never inside a surrogate pair).
std::size_t break_in_word(TextFont& font, const std::u16string& text, std::size_t start,
                          std::size_t end, int width) {
    std::size_t fits = start + 1;
    while (fits < end && width_of(font, text, start, fits + 1) <= width)
        ++fits;
    if (fits < end && text[fits - 1] >= 0xD800 && text[fits - 1] < 0xDC00 && fits - 1 > start)
        --fits;
    for (std::size_t i = fits; i > start + 1; --i)
        if (text[i - 1] == u'\\' || text[i - 1] == u'/')
            return i;
    return fits;
}

// Greedy filling: a line ends before the last space that keeps it within the width; a word wider
// than the width stands on a line of its own, or is broken when `break_words`. Spaces at a break
// are dropped.
void wrap_paragraph(TextFont& font, const std::u16string& text, std::size_t begin, std::size_t end,
                    int width, bool break_words, std::vector<TextLine>& lines) {
    auto trimmed = [&](std::size_t from, std::size_t to) {
        while (to > from && text[to - 1] == u' ')
            --to;
        return to;
    };
    std::size_t start = begin;
    do {
        std::size_t line_end = end;
        if (width_of(font, text, start, end) > width) {
            std::size_t best = std::u16string::npos, first = std::u16string::npos;
            for (std::size_t i = start + 1; i < end; ++i) {
                if (text[i] != u' ' || text[i - 1] == u' ' || trimmed(start, i) == start)
                    continue;
                if (first == std::u16string::npos)
                    first = i;
                if (width_of(font, text, start, i) > width)
                    break;
                best = i;
            }
            if (best != std::u16string::npos)
                line_end = best;
            else if (first != std::u16string::npos)
                line_end = first;
            if (break_words && width_of(font, text, start, trimmed(start, line_end)) > width)
                line_end = break_in_word(font, text, start, trimmed(start, line_end), width);
        }
        std::size_t last = trimmed(start, line_end);
        lines.push_back({text.substr(start, last - start), width_of(font, text, start, last)});
        start = line_end;
        while (start < end && text[start] == u' ')
            ++start;
    } while (start < end);
}

void shorten(TextFont& font, TextLine& line, int width) {
    if (line.width <= width)
        return;
    const char16_t ellipsis[] = {kEllipsis};
    int e = font.width(ellipsis, 1);
    // Widths only grow with the prefix: find the longest that fits beside the ellipsis.
    std::size_t lo = 0, hi = line.text.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (font.width(line.text.data(), mid) + e <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && line.text[lo - 1] >= 0xD800 && line.text[lo - 1] < 0xDC00)
        --lo; // never split a surrogate pair
    line.text = line.text.substr(0, lo) + kEllipsis;
    line.width = font.width(line.text.data(), line.text.size());
}

} // namespace

std::vector<TextLine> layout_text(TextFont& font, const std::u16string& text, UINT format,
                                  int width) {
    std::vector<TextLine> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back({text, font.width(text.data(), text.size())});
    } else {
        std::size_t start = 0;
        do {
            std::size_t end = start;
            while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            if (format & DT_WORDBREAK)
                wrap_paragraph(font, text, start, end, width, (format & kBreakLongWords) != 0,
                               lines);
            else
                lines.push_back(
                    {text.substr(start, end - start), width_of(font, text, start, end)});
            start = end;
            if (start < text.size() && text[start] == u'\r')
                ++start;
            if (start < text.size() && text[start] == u'\n' && (start == end || text[end] == u'\r'))
                ++start;
        } while (start < text.size());
    }
    if (format & DT_END_ELLIPSIS)
        for (TextLine& line : lines)
            shorten(font, line, width);
    return lines;
}

} // namespace platform::fonts

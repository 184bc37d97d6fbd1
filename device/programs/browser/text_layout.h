#pragma once
// The browser's page laid out: a document's blocks broken into lines that fit a width, each
// with its place, for any font the caller measures with.
#include "device/programs/browser/html_text.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

enum class LineStyle { heading, body };

struct Line {
    std::u16string text;
    LineStyle style = LineStyle::body;
    int x = 0; // from the page's left edge
    int y = 0; // the line's top, from the page's top
};

struct LayoutMetrics {
    int heading_line = 18; // a heading line's height
    int body_line = 14;    // a body line's height
    int gap = 6;           // between blocks (twice that above a heading)
    int indent = 12;       // a list item's indent for each level of nesting
};

// The width of a text in a style.
using Measure = std::function<int(LineStyle, std::u16string_view)>;

struct PageLayout {
    std::vector<Line> lines;
    int height = 0; // the bottom of the last line
};

// Words are kept whole where they fit; a word wider than the line is broken between characters.
// A list item's later lines start under its text, after its mark.
PageLayout lay_out(const HtmlText& text, int width, const LayoutMetrics& metrics,
                   const Measure& measure);

} // namespace browser

/*
 * Breaks the blocks of a document into placed lines. lay_out goes through the blocks from top to
 * bottom, adds the gaps, works out an item's indents and gives each stretch between line breaks to
 * a Breaker. The Breaker fills lines word by word, measuring through the caller's function, and
 * emit appends each one to the shared PageLayout, whose height serves as the running y position.
 */
#include "device/programs/browser/text_layout.h"

#include <algorithm>

namespace browser {
namespace {

// Holds references to the layout and the measure function, so it must not outlive them; lay_out
// makes one for each block.
class Breaker {
public:
    Breaker(PageLayout& out, LineStyle style, int line_height, const Measure& measure)
        : out_(out), style_(style), line_height_(line_height), measure_(measure) {}

    // One run of text without line breaks, its first line at `first_x`, the others at `next_x`,
    // none beyond `right`.
    void run(std::u16string_view text, int first_x, int next_x, int right) {
        x_ = first_x;
        std::u16string line;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t end = std::min(text.find(u' ', i), text.size());
            const std::u16string_view word = text.substr(i, end - i);
            i = end + 1;
            if (word.empty())
                continue;
            // The whole line is measured anew with each word, since widths of separate words need
            // not add up to that of the joined text. With characters 10 wide and 60 to fill, "aa
            // bbb" fits, and "cccc" starts the next line.
            std::u16string candidate = line.empty() ? std::u16string(word) : line + u' ';
            if (!line.empty())
                candidate += word;
            if (fits(candidate, right)) {
                line = std::move(candidate);
                continue;
            }
            if (!line.empty()) {
                emit(line, next_x);
                if (fits(word, right)) {
                    line = word;
                    continue;
                }
            }
            // What remains of a broken word becomes the current line, so the next words can still
            // join it.
            line = split(word, right, next_x);
        }
        // An empty run still makes a line, which gives two breaks in a row their blank line.
        if (!line.empty() || text.empty())
            emit(line, next_x);
    }

private:
    bool fits(std::u16string_view text, int right) const {
        return x_ + measure_(style_, text) <= right;
    }

    // A word too wide for any line: whole lines of its characters; the rest is returned.
    std::u16string split(std::u16string_view word, int right, int next_x) {
        while (!word.empty() && !fits(word, right)) {
            // Characters are at least a pixel wide: no more than the width's worth is tried.
            std::size_t low = 1, high = std::min<std::size_t>(word.size(),
                                                              std::size_t(std::max(right - x_, 1)));
            while (low < high) {
                // Rounding up is needed: with low 4 and high 5, rounding down would try 4 for
                // ever.
                const std::size_t mid = (low + high + 1) / 2;
                if (fits(word.substr(0, mid), right))
                    low = mid;
                else
                    high = mid - 1;
            }
            emit(word.substr(0, low), next_x);
            word.remove_prefix(low);
        }
        return std::u16string(word);
    }

    void emit(std::u16string_view text, int next_x) {
        out_.lines.push_back(Line{std::u16string(text), style_, x_, out_.height});
        out_.height += line_height_;
        x_ = next_x;
    }

    PageLayout& out_;
    LineStyle style_;
    int line_height_;
    const Measure& measure_;
    int x_ = 0;
};

} // namespace

PageLayout lay_out(const HtmlText& text, int width, const LayoutMetrics& metrics,
                   const Measure& measure) {
    PageLayout out;
    width = std::max(width, 1);
    bool first = true;
    for (const Block& block : text.blocks) {
        const bool heading = block.kind == BlockKind::heading;
        if (!first)
            out.height += heading ? 2 * metrics.gap : metrics.gap;
        first = false;
        const LineStyle style = heading ? LineStyle::heading : LineStyle::body;
        Breaker breaker(out, style, heading ? metrics.heading_line : metrics.body_line, measure);
        int left = 0, hang = 0;
        std::u16string_view rest = block.text;
        if (block.kind == BlockKind::item) {
            // The limits of a half and a third of the width leave room for text however deep the
            // nesting. At level 3 with an indent of 12 and a mark 8 wide, the first line starts at
            // 24 and later ones at 32.
            left = std::min(metrics.indent * std::max(block.level - 1, 0), width / 2);
            // The mark ("1. ", a bullet) stands alone to the left of the item's lines.
            const std::size_t mark_end = rest.find(u' ');
            if (mark_end != std::u16string_view::npos)
                hang = std::min(measure(style, rest.substr(0, mark_end + 1)), width / 3);
        }
        bool first_run = true;
        while (true) {
            const std::size_t nl = rest.find(u'\n');
            const std::u16string_view part = rest.substr(0, nl);
            // Only the first run starts at the mark; text after a line break lines up with the
            // item's text.
            breaker.run(part, first_run ? left : left + hang, left + hang, width);
            first_run = false;
            if (nl == std::u16string_view::npos)
                break;
            rest.remove_prefix(nl + 1);
        }
    }
    return out;
}

} // namespace browser

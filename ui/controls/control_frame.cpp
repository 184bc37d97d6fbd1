/*
 * Turns one text into lines_ and extent_, then draws those lines over a picture. wrap_lines() is
 * the only place that builds both, and it depends on the text, font, borders, flags and current
 * width, so reading properties, setting the text and changing the rectangle each run it again.
 * paint() works from the stored lines and layout_size() from the stored extent. measure() ignores
 * both and works from the text alone.
 */
#include "ui/controls/control_frame.h"

#include "foundation/text.h"
#include "ui/controls/alignment.h"

#include <algorithm>

namespace ui {

namespace {

constexpr char16_t kEllipsis = u'\u2026';

// Every code unit up to 32 counts, so tabs and carriage returns break like spaces. A zero-width
// space allows a break without a visible gap, while a no-break space (160) does not count.
bool is_break(char16_t c) {
    return c <= 32 || c == u'\u200B';
}

} // namespace

ControlFrame::ControlFrame(ControlContainer* parent, const std::u16string& name, int kind)
    : Control(parent, name, kind) {
    want_focus_ = false;
    // The call is direct because a virtual call made while the base is being constructed cannot
    // reach this class.
    read_frame_properties();
    // The container laid the frame out before its lines could follow the width.
    apply_rect();
}

ControlFrame::~ControlFrame() = default;

void ControlFrame::read_properties() {
    read_common_properties();
    read_frame_properties();
}

// Kind 2 keeps the member defaults but still gets its lines built. The current text and alignments
// serve as fallbacks, so text set by code survives a reload when the skin gives none.
void ControlFrame::read_frame_properties() {
    if (kind_ != 2) {
        border_min_ = get_point(u"BorderMin", Point{});
        // The second border falls back to the first: a BorderMin of 4,2 alone gives 4 left and
        // right, 2 above and below.
        border_max_ = get_point(u"BorderMax", border_min_);
        h_alignment_ = horizontal_alignment_by_name(get_string(u"HAlignment", u""), h_alignment_);
        v_alignment_ = vertical_alignment_by_name(get_string(u"VAlignment", u""), v_alignment_);
        normal_picture_ = get_picture(u"Normal", PictureRef());
        font_ = get_font(u"Normal", FontHandle());
        normal_colour_ = get_color(u"Normal", Colour{});
        disabled_colour_ = get_color(u"Disabled", Colour{});
        text_ = get_string(u"Text", text_);
        wrap_ = get_int(u"Wrap", 0) != 0;
        auto_size_ = get_int(u"AutoSize", 0) != 0;
        ellipsis_ = get_int(u"Ellipsis", 0) != 0;
    }
    // Must come last, since wrapping uses the font, borders and flags read above.
    wrap_lines(text_);
}

bool ControlFrame::hit_test(Point) {
    return false;
}

void ControlFrame::set_rect(Point position, Point size) {
    // The base goes first because wrap_lines() takes the width from size_.
    Control::set_rect(position, size);
    wrap_lines(text_);
}

Point ControlFrame::layout_size() {
    Point design = design_size();
    return {std::max(extent_.x, design.x), std::max(extent_.y, design.y)};
}

void ControlFrame::set_text(const std::u16string& text) {
    if (text == text_)
        return;
    text_ = text;
    wrap_lines(text_);
    invalidate();
}

void ControlFrame::set_text_color(Colour colour) {
    // Callers set the colour on every refresh: only a change repaints.
    if (colour == normal_colour_)
        return;
    normal_colour_ = colour;
    invalidate();
}

// Greedy wrapping: the line grows until it is too wide, then is cut after its last break. With
// room for four equal characters, "ab cd" overflows at d while s is 0 and b is 3, giving "ab " and
// then "cd".
void ControlFrame::wrap_lines(const std::u16string& text) {
    lines_.clear();
    if (!wrap_) {
        // Line feeds stay in the one line; it is measured and drawn as one line alike.
        lines_.push_back(text);
    } else {
        const int inner = size_.x - border_min_.x - border_max_.x;
        std::size_t s = 0, b = 0; // line start, position after the last break opportunity
        for (std::size_t i = 0; i < text.size(); ++i) {
            char16_t c = text[i];
            if (c == u'\n') {
                lines_.push_back(text.substr(s, i - s));
                s = b = i + 1;
                continue;
            }
            // A surrogate pair is one character: measured and moved whole.
            bool pair_start = liba::is_high_surrogate(c) && i + 1 < text.size() &&
                              liba::is_low_surrogate(text[i + 1]);
            // The whole piece from the line start is measured each time, not a sum of character
            // widths. The first half of a pair is skipped here and measured with its second half
            // on the next pass.
            if (!pair_start && font_.measure_text(text.substr(s, i + 1 - s)).x > inner) {
                // Start of the overflowing character: one unit back when c is the second half of a
                // pair, so a cut never splits it.
                std::size_t at =
                    liba::is_low_surrogate(c) && i > s && liba::is_high_surrogate(text[i - 1])
                        ? i - 1
                        : i;
                if (b == s) {
                    // No break since the line start: the overflowing character moves on.
                    lines_.push_back(text.substr(s, at - s));
                    s = b = at;
                } else {
                    lines_.push_back(text.substr(s, b - s));
                    s = b;
                }
            }
            // This follows the overflow test on purpose: a space that has just been moved to a new
            // line now has s equal to i and is dropped.
            if (is_break(c)) {
                b = i + 1;
                // Breaks at the start of a line are dropped; those before a break stay on it.
                if (s == i)
                    s = i + 1;
            }
        }
        // Always adds a last line, empty for an empty text or after a final line feed. paint()
        // relies on lines_ never being empty when it takes front().
        lines_.push_back(text.substr(std::min(s, text.size())));
    }

    // Without AutoSize the extent is just the borders, so layout_size() normally yields the design
    // size.
    extent_ = {};
    if (auto_size_) {
        for (const std::u16string& line : lines_) {
            Point size = font_.measure_text(line);
            extent_.x = std::max(extent_.x, size.x);
            extent_.y += size.y;
        }
    }
    extent_.x += border_min_.x + border_max_.x;
    extent_.y += border_min_.y + border_max_.y;
}

Point ControlFrame::measure() const {
    std::vector<std::u16string> lines;
    if (!wrap_) {
        lines.push_back(text_);
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] == u'\n') {
                lines.push_back(text_.substr(start, i - start));
                start = i + 1;
            }
        }
        // An empty remainder adds nothing: "a" with a final line feed measures as one line, and an
        // empty wrapped text as the borders only.
        if (start < text_.size())
            lines.push_back(text_.substr(start));
    }
    Point size;
    for (const std::u16string& line : lines) {
        Point line_size = font_.measure_text(line);
        size.x = std::max(size.x, line_size.x);
        size.y += line_size.y;
    }
    return {size.x + border_min_.x + border_max_.x, size.y + border_min_.y + border_max_.y};
}

void ControlFrame::draw_line(Canvas& canvas, Colour colour, const std::u16string& line,
                             Point position, Point size, int vertical, bool cut) const {
    if (cut)
        font_.draw_text_ellipsis(canvas, colour, line, position, size, h_alignment_, vertical);
    else
        font_.draw_text(canvas, colour, line, position, size, h_alignment_, vertical);
}

void ControlFrame::paint(Canvas& canvas, Point area_position, Point area_size) {
    normal_picture_.paint(canvas, position_, size_);
    Colour colour = is_enabled() ? normal_colour_ : disabled_colour_;
    const Point inner = {size_.x - border_min_.x - border_max_.x,
                         size_.y - border_min_.y - border_max_.y};

    if (lines_.size() == 1) {
        Point position = position_ + border_min_;
        Point size = inner;
        // The area grows by the smaller border on both sides. With height 20 and borders 2 and 4,
        // the inner area of 14 starting at 2 becomes 18 starting at 0.
        if (v_alignment_ == kAlignVCenter) {
            // With equal borders the line is centred on the whole height.
            int grow = std::min(border_min_.y, border_max_.y);
            position.y -= grow;
            size.y += 2 * grow;
        }
        draw_line(canvas, colour, lines_.front(), position, size, v_alignment_, ellipsis_);
    } else {
        // The clip must be popped on every path; the break below leaves only the loop and still
        // reaches pop_clip().
        canvas.push_clip(position_, size_);
        std::vector<int> heights;
        int block = 0;
        for (const std::u16string& line : lines_) {
            heights.push_back(font_.measure_text(line).y);
            block += heights.back();
        }
        // Top alignment is the default. Centring adds half the spare height, 8 for a block of 24
        // in 40, and never a negative amount, so an over-tall block starts at the top border.
        int offset = border_min_.y;
        if (v_alignment_ == kAlignVCenter)
            offset = border_min_.y + std::max(0, (inner.y - block) / 2);
        else if (v_alignment_ == kAlignBottom)
            offset = size_.y - border_max_.y - block; // an over-tall block starts above
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            int h = heights[i];
            Point position = {position_.x + border_min_.x, position_.y + offset};
            Point size = {inner.x, h};
            // Asks whether another line of this height would still fit below. With height 50,
            // lines of 16 and a start at 2, the offsets 2 and 18 pass (18 + 32 is exactly 50), and
            // the line at 34 is the last one drawn.
            if (offset + 2 * h > size_.y) {
                // The last line that fits; the ellipsis tells that more text follows.
                if (ellipsis_ && i + 1 < lines_.size())
                    draw_line(canvas, colour, lines_[i] + kEllipsis, position, size, kAlignTop,
                              true);
                else
                    draw_line(canvas, colour, lines_[i], position, size, kAlignTop, false);
                break;
            }
            draw_line(canvas, colour, lines_[i], position, size, kAlignTop, false);
            offset += h;
        }
        canvas.pop_clip();
    }
    Control::paint(canvas, area_position, area_size);
}

} // namespace ui

/*
 * Edits one line of text held in text_, with anchor_ and caret_ as the two ends of the selection;
 * equal ends mean that nothing is selected. Pen, key, menu and clipboard handlers move those ends
 * or end up in insert(), which replaces the selected span and reports the change. paint_text()
 * measures the text into char_right_ and adjusts scroll_x_, and index_at() turns pen points into
 * indexes from the same numbers, so a hit matches what was last painted. read_edit_properties()
 * picks the implementation object, whose active flag decides whether typing, keys, caret blinking
 * and text painting happen here at all.
 */
#include "ui/controls/control_edit.h"

#include "foundation/log.h"
#include "foundation/text.h"
#include "ui/controls/clipboard_access.h"
#include "ui/controls/control_edit_native.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/popup_menu.h"
#include "ui/skin/platform_kind.h"

#include <algorithm>
#include <cstring>

namespace ui {
namespace {

constexpr Colour kBlack{0, 0, 0, 255};
// Never a translated text: tells an unset string property apart.
constexpr char16_t kNotSet[] = u"\x01";

} // namespace

// text_ is filled in the initialiser list because read_edit_properties() already hands it to the
// new implementation. The blink timer comes last, since editing() has no answer before that object
// exists.
ControlEdit::ControlEdit(ControlContainer* parent, const std::u16string& name, int kind)
    : Control(parent, name, kind), text_(get_string(u"Text", u"")) {
    set_gestures(true);
    read_edit_properties();
    apply_rect();
    if (editing())
        set_timer(0.05);
}

ControlEdit::~ControlEdit() = default;

void ControlEdit::read_properties() {
    Control::read_properties();
    read_edit_properties();
}

void ControlEdit::read_edit_properties() {
    // The old implementation goes first, so a platform window is destroyed before its successor is
    // created. Until the new one is assigned impl_ is null, which is why editing(), hit_test(),
    // set_rect() and take_native_focus() test it.
    impl_.reset();
    border_min_ = get_point(u"BorderMin", Point{});
    border_max_ = get_point(u"BorderMax", border_min_);
    check_unsupported_string(u"InputMode");
    caret_width_ = 1;
    normal_picture_ = get_picture(u"Normal", PictureRef());
    // The order of these reads matters: a picture, font or colour that is not set falls back to
    // one read just before it. With only Normal set, Highlighted takes Normal and
    // HighlightedFocused then takes Highlighted.
    highlighted_picture_ = get_picture(u"Highlighted", normal_picture_);
    disabled_picture_ = get_picture(u"Disabled", normal_picture_);
    selection_picture_ = get_picture(u"Selection", PictureRef());
    highlighted_focused_picture_ = get_picture(u"HighlightedFocused", highlighted_picture_);
    normal_focused_picture_ = get_picture(u"NormalFocused", normal_picture_);
    normal_font_ = get_font(u"Normal", FontHandle());
    disabled_font_ = get_font(u"Disabled", normal_font_);
    normal_colour_ = get_color(u"Normal", kBlack);
    disabled_colour_ = get_color(u"Disabled", normal_colour_);
    selection_colour_ = get_color(u"Selection", normal_colour_);
    selection_focused_colour_ = get_color(u"SelectionFocused", selection_colour_);
    check_unsupported_int(u"Readonly");
    // Comparing with kNotSet rather than with an empty string means that a property set to an
    // empty text is reported too.
    if (get_string(u"PasswordChar", kNotSet) != kNotSet) {
        Form* f = form();
        post_message_box(f ? f->window() : nullptr, u"PasswordChar", u"Unsupported");
    }
    if (is_smartphone())
        impl_ = std::make_unique<ControlEditNativeImpl>(*this);
    else
        impl_ = std::make_unique<ControlEditImpl>();
    // A new implementation knows nothing of the control, so the rectangle, text and visibility are
    // pushed into it each time the properties are read.
    impl_->set_rect(position_, size_);
    impl_->set_input_mode(std::u16string());
    impl_->set_read_only(false);
    impl_->set_text(text_);
    impl_->set_visible(is_visible());
}

// ---- the text and the selection ----

int ControlEdit::snapped(int i) const {
    // Clamps first, then steps back out of a surrogate pair. With one unit followed by a pair
    // (length 3), index 2 lies between the halves and becomes 1, while 3 and 7 both give 3.
    i = std::clamp(i, 0, int(text_.size()));
    if (i > 0 && i < int(text_.size()) && liba::is_high_surrogate(text_[std::size_t(i) - 1]) &&
        liba::is_low_surrogate(text_[std::size_t(i)]))
        --i;
    return i;
}

int ControlEdit::previous_index(int i) const {
    // One unit back may land inside a pair, and snapped() then moves on to its start: after one
    // unit and a pair, 3 goes to 2 and ends at 1.
    return i <= 0 ? 0 : snapped(i - 1);
}

int ControlEdit::next_index(int i) const {
    const int length = int(text_.size());
    if (i >= length)
        return length;
    // An unpaired surrogate counts as one character, so the step is 2 only when both halves are
    // there.
    const bool pair = i + 1 < length && liba::is_high_surrogate(text_[std::size_t(i)]) &&
                      liba::is_low_surrogate(text_[std::size_t(i) + 1]);
    return i + (pair ? 2 : 1);
}

bool ControlEdit::is_space_at(int i) const {
    // Answers false outside the text, so the word scans may ask about the index at the very end.
    return i >= 0 && i < int(text_.size()) && liba::is_space_char(text_[std::size_t(i)]);
}

void ControlEdit::set_text(const std::u16string& text) {
    if (text == text_)
        return;
    const int old_length = int(text_.size());
    // The member changes before the implementation is told: a platform window reports the change
    // straight back, and on_en_change() ignores it only because the texts are already equal.
    // set_selection() below also clamps against the new length.
    text_ = text;
    impl_->set_text(text_);
    const int length = int(text_.size());
    // With old length 5, anchor 2 and caret 5, a new text of 8 units leaves the anchor at 2 and
    // moves the caret to 8.
    set_selection(anchor_ == old_length ? length : anchor_, caret_ == old_length ? length : caret_);
    notify_text_changed();
    invalidate();
}

void ControlEdit::store_native_text(const std::u16string& text) {
    text_ = text;
    // The old ends may lie past a shorter text or inside a new pair, so both are brought back to a
    // boundary. Announcing the change is left to the caller.
    anchor_ = snapped(anchor_);
    caret_ = snapped(caret_);
}

void ControlEdit::set_selection(int anchor, int caret) {
    // Compared once clamped, so a selection past a shortened text always comes back inside it.
    anchor = snapped(anchor);
    caret = snapped(caret);
    if (anchor == anchor_ && caret == caret_)
        return;
    anchor_ = anchor;
    caret_ = caret;
    impl_->set_selection(anchor_, caret_);
    invalidate();
}

void ControlEdit::delete_selection() {
    insert(std::u16string());
}

void ControlEdit::insert(const std::u16string& text) {
    // The ends may stand in either order, since a selection can be dragged or extended leftwards.
    // For "abcd" with anchor 3 and caret 1, inserting "X" replaces units 1 and 2, gives "aXd" and
    // puts both ends at 2.
    const int first = std::min(anchor_, caret_);
    const int last = std::max(anchor_, caret_);
    std::u16string changed = text_;
    changed.replace(std::size_t(first), std::size_t(last - first), text);
    // Collapsed before the comparison, so replacing a selection with identical text still drops
    // the selection, though no change is reported.
    anchor_ = caret_ = first + int(text.size());
    if (changed == text_)
        return;
    text_ = changed;
    notify_text_changed();
    invalidate();
}

void ControlEdit::copy() {
    const int first = std::min(anchor_, caret_);
    const int last = std::max(anchor_, caret_);
    // Nothing selected leaves what the clipboard holds.
    if (first == last)
        return;
    const std::size_t units = std::size_t(last - first);
    // The size is in bytes and includes the terminating zero: three selected units need 8 bytes.
    // The memcpy below takes that zero from c_str().
    ClipboardWriter writer(3, (units + 1) * 2, true);
    if (!writer.data())
        return;
    const std::u16string part = text_.substr(std::size_t(first), units);
    std::memcpy(writer.data(), part.c_str(), (units + 1) * 2);
}

void ControlEdit::paste() {
    ClipboardReader reader(3);
    if (!reader.opened())
        return;
    const std::size_t size = reader.size();
    if (size < 2 || size % 2 != 0)
        return;
    // The last unit of the block is taken as the terminator and left out: 12 bytes give 5 units of
    // text. The size check above keeps this subtraction from going below zero.
    std::u16string block(size / 2 - 1, u'\0');
    std::memcpy(block.data(), reader.data(), block.size() * 2);
    // A line break, or any control character, ends the pasted text.
    std::size_t end = 0;
    while (end < block.size() && block[end] >= 0x20)
        ++end;
    // If the first unit is already a control character, the inserted text is empty and the
    // selection is simply deleted.
    insert(block.substr(0, end));
}

int ControlEdit::index_at(Point point) const {
    // Undoes the offsets used in painting, which leaves a distance from the start of the
    // unscrolled text.
    const int a = point.x - scroll_x_ - border_min_.x - position_.x;
    if (a < 0)
        return 0;
    // The widths date from the last paint and the text may have changed since, so only indexes
    // valid in both are looked at.
    const int n = std::min(int(text_.size()), int(char_right_.size()));
    for (int i = 0; i < n; ++i) {
        const int previous = i == 0 ? 0 : char_right_[std::size_t(i) - 1];
        // The middle of each character decides which side of it is meant. With right edges 6 and
        // 14, a distance of 9 is past the first middle (3) but before the second (10), so the
        // result is 1. The two halves of a pair share one middle, and snapped() turns a hit on the
        // second half into the start of the pair.
        if (a < (char_right_[std::size_t(i)] + previous) / 2)
            return snapped(i);
    }
    return snapped(n);
}

// ---- focus, visibility, pen ----

bool ControlEdit::take_native_focus() {
    return impl_ ? impl_->take_native_focus() : false;
}

void ControlEdit::on_focus_gained() {
    Form* f = form();
    if (is_enabled() && f)
        f->show_sip(true);
    invalidate();
    impl_->on_focus_gained();
}

void ControlEdit::on_focus_lost(Control*) {
    // Phase 0 belongs to the visible half, and on_timer() stands still without focus, so the caret
    // shows at once when focus returns.
    if (blink_phase_ != 0) {
        blink_phase_ = 0;
        invalidate();
    }
    if (Form* f = form())
        f->show_sip(false);
    invalidate();
    impl_->on_focus_lost();
}

void ControlEdit::on_visible_changed(bool visible) {
    impl_->set_visible(visible);
}

bool ControlEdit::hit_test(Point point) {
    if (!impl_)
        return false;
    // The picture of the current state gives the control its shape: a point where that picture is
    // transparent is no hit.
    const PictureRef& picture = !is_enabled()  ? disabled_picture_
                                : is_hovered() ? highlighted_picture_
                                               : normal_picture_;
    return !picture.is_transparent_at(point, position_, size_);
}

void ControlEdit::on_pen_enter() {
    invalidate();
}

void ControlEdit::on_pen_leave(Control*) {
    invalidate();
}

void ControlEdit::on_pen_move(Point point) {
    if (!dragging_)
        return;
    // Only the caret follows the pen; the anchor stays where on_pen_down() put it, and the span
    // between them is the selection.
    caret_ = index_at(point);
    invalidate();
}

void ControlEdit::select_word() {
    const int length = int(text_.size());
    // The caret runs to the end of the word and over the spaces behind it, the anchor back to the
    // start of the word. In "one two", a double tap at index 1 selects 0 to 4, "one " with its
    // space, and one at index 5 selects 4 to 7.
    int caret = caret_;
    while (caret < length && !is_space_at(caret))
        caret = next_index(caret);
    while (caret < length && is_space_at(caret))
        caret = next_index(caret);
    int anchor = anchor_;
    while (anchor > 0 && is_space_at(anchor))
        anchor = previous_index(anchor);
    while (anchor > 0 && !is_space_at(anchor))
        anchor = previous_index(anchor);
    // The backward scan stops on the space before the word, or at 0; in the first case the anchor
    // steps forward onto the word itself.
    if (is_space_at(anchor))
        anchor = next_index(anchor);
    anchor_ = anchor;
    caret_ = caret;
}

void ControlEdit::on_pen_down(Point point, bool double_tap) {
    // While this is set, typing and keys change nothing and the caret is not drawn.
    dragging_ = true;
    anchor_ = caret_ = index_at(point);
    if (double_tap)
        select_word();
    pen_down_point_ = point;
    invalidate();
}

void ControlEdit::on_pen_up(Point point, bool double_tap) {
    if (!dragging_)
        return;
    dragging_ = false;
    // A pen lifted exactly where it went down leaves the caret alone. Recomputing it would undo
    // the word that a double tap has just selected.
    if (!(point == pen_down_point_))
        caret_ = index_at(point);
    notify_click(PenClick{double_tap, point});
    invalidate();
    blink_phase_ = 0;
}

void ControlEdit::on_hold_down(Point, bool) {}

void ControlEdit::on_hold_up(Point point, bool) {
    show_context_menu(point);
}

void ControlEdit::show_context_menu(Point point) {
    Form* f = form();
    if (!f)
        return;
    const bool selected = anchor_ != caret_;
    const int length = int(text_.size());
    // Select All is offered only when it would change something: not for an empty text, nor when
    // the selection already spans it in either direction. Paste stays enabled, because paste()
    // returns by itself when the clipboard has nothing usable.
    const bool all = std::min(anchor_, caret_) == 0 && std::max(anchor_, caret_) == length;
    struct Entry {
        const char16_t* id;
        const char16_t* text;
        bool enabled;
    } entries[] = {
        {u"menuCut", u"Cut", selected},
        {u"menuCopy", u"Copy", selected},
        {u"menuPaste", u"Paste", true},
        {u"menuDelete", u"Delete", selected},
        {u"menuSelectAll", u"Select All", length != 0 && !all},
    };
    MenuItem popup;
    for (const Entry& e : entries) {
        MenuItem item(e.id, translate(e.id, e.text));
        item.enabled = e.enabled;
        popup.children.add(item);
        if (std::u16string(e.id) == u"menuDelete")
            popup.children.add_separator();
    }
    const std::u16string chosen = track_popup_menu(*f, popup, point);
    if (chosen == u"menuCut") {
        // Copying has to come first, as deleting collapses the selection that copy() reads.
        copy();
        delete_selection();
    } else if (chosen == u"menuCopy") {
        copy();
    } else if (chosen == u"menuPaste") {
        paste();
    } else if (chosen == u"menuDelete") {
        delete_selection();
    } else if (chosen == u"menuSelectAll") {
        set_selection(0, length);
    }
}

// ---- typing and keys ----

bool ControlEdit::on_char(const std::u16string& text) {
    if (!editing())
        return false;
    // Typing while the pen selects is swallowed; an empty input-method result changes nothing.
    if (dragging_ || text.empty())
        return true;
    insert(text);
    blink_phase_ = 0;
    return true;
}

int ControlEdit::previous_word_start() const {
    // Starting one character back lets a caret that already stands at a word's start reach the
    // word before. In "one two", caret 7 scans back to the space at 3 and returns 4; caret 4 skips
    // that space and returns 0.
    int i = previous_index(caret_);
    if (caret_ >= 2) {
        while (i > 0 && is_space_at(i))
            i = previous_index(i);
        while (i > 0 && !is_space_at(i))
            i = previous_index(i);
        if (is_space_at(i))
            i = next_index(i);
    }
    return i;
}

bool ControlEdit::on_key_down(KeyCode key) {
    if (!editing() || dragging_)
        return false;
    const bool shift = is_modifier_down(1);
    const bool ctrl = is_modifier_down(2);
    const int length = int(text_.size());
    switch (key) {
    case KEY_INSERT:
        if (ctrl)
            copy();
        else if (shift)
            paste();
        // The clipboard cases return directly, without the shared invalidate() at the end, because
        // insert() repaints when the text changes and copying alters nothing on screen.
        return ctrl || shift;
    case KeyCode(KEY_A + 2): // C
        if (ctrl)
            copy();
        return ctrl;
    case KeyCode(KEY_A + 21): // V
        if (ctrl)
            paste();
        return ctrl;
    case KeyCode(KEY_A + 23): // X
        if (ctrl) {
            copy();
            delete_selection();
        }
        return ctrl;
    case KEY_LEFT: {
        const int target = ctrl ? previous_word_start() : previous_index(caret_);
        if (!shift)
            anchor_ = caret_ = target;
        else if (caret_ != 0)
            caret_ = target;
        blink_phase_ = 0;
        break;
    }
    case KEY_RIGHT: {
        // With Ctrl the target passes the rest of the word and the spaces after it: in "one two",
        // caret 0 goes to 4.
        int target = next_index(caret_);
        if (ctrl) {
            while (target < length && !is_space_at(target))
                target = next_index(target);
            while (target < length && is_space_at(target))
                target = next_index(target);
        }
        caret_ = target;
        if (!shift)
            anchor_ = target;
        blink_phase_ = 0;
        break;
    }
    case KEY_BACKSPACE:
        if (caret_ <= anchor_ && caret_ > 0)
            caret_ = previous_index(caret_);
        delete_selection();
        break;
    case KEY_DEL:
        if (shift) {
            copy();
            delete_selection();
            return true;
        }
        // With nothing selected, the caret first steps over the next character, so that
        // delete_selection() has a span to remove. In "abc" with both ends at 1, the span 1 to 2
        // goes and both ends are back at 1. At the end of the text the span stays empty and
        // nothing happens.
        if (anchor_ == caret_ && caret_ < length)
            caret_ = next_index(caret_);
        delete_selection();
        break;
    case KEY_HOME:
        caret_ = 0;
        if (!shift)
            anchor_ = 0;
        blink_phase_ = 0;
        break;
    case KEY_END:
        caret_ = length;
        if (!shift)
            anchor_ = length;
        blink_phase_ = 0;
        break;
    case KEY_CONTEXT_MENU: {
        // The menu opens at the caret, halfway down the text area. The width is measured afresh,
        // as char_right_ only reflects the last paint.
        const int before = state_font().measure_text(text_.substr(0, std::size_t(caret_))).x;
        const int inner = size_.y - border_min_.y - border_max_.y;
        on_hold_up({position_.x + border_min_.x + scroll_x_ + before,
                    position_.y + border_min_.y + inner / 2},
                   false);
        break;
    }
    default:
        return false;
    }
    invalidate();
    return true;
}

void ControlEdit::on_timer(int) {
    if (!has_focus())
        return;
    const int old = blink_phase_;
    blink_phase_ = (old + 1) % blink_period_;
    // Repaints only when the caret appears or vanishes. With a period of 10 it shows in phases 0
    // to 4, so just the steps from 4 to 5 and from 9 to 0 cost a repaint.
    if ((old < blink_period_ / 2) != (blink_phase_ < blink_period_ / 2))
        invalidate();
}

void ControlEdit::set_rect(Point position, Point size) {
    if (impl_)
        impl_->set_rect(position, size);
    Control::set_rect(position, size);
}

void ControlEdit::notify_text_changed() {
    on_text_changed(this);
}

void ControlEdit::notify_click(const PenClick& click) {
    on_clicked(this, click);
}

// ---- painting ----

const FontHandle& ControlEdit::state_font() const {
    return is_enabled() ? normal_font_ : disabled_font_;
}

int ControlEdit::width_of(int count) const {
    // The right edge of the first count units. char_right_ must already hold that many entries, so
    // paint_text() fills it before asking.
    return count <= 0 ? 0 : char_right_[std::size_t(count) - 1];
}

void ControlEdit::paint(Canvas& canvas, Point area_position, Point area_size) {
    const bool focused = has_focus();
    const PictureRef& picture =
        !is_enabled()  ? disabled_picture_
        : is_hovered() ? (focused ? highlighted_focused_picture_ : highlighted_picture_)
                       : (focused ? normal_focused_picture_ : normal_picture_);
    picture.paint(canvas, position_, size_);
    // When a platform window does the editing, it shows the text itself and only the frame picture
    // is painted here.
    if (editing())
        paint_text(canvas, is_enabled() ? normal_colour_ : disabled_colour_);
    Control::paint(canvas, area_position, area_size);
}

void ControlEdit::paint_text(Canvas& canvas, Colour colour) {
    const FontHandle& font = state_font();
    const Point origin = position_ + border_min_;
    const int aw = size_.x - border_min_.x - border_max_.x;
    const int ah = size_.y - border_min_.y - border_max_.y;
    const std::size_t length = text_.size();
    char_right_.assign(length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        // The first half of a pair adds nothing: the pair is measured whole.
        const bool first_half = i + 1 < length && liba::is_high_surrogate(text_[i]) &&
                                liba::is_low_surrogate(text_[i + 1]);
        // Prefixes are measured rather than single characters, so each entry is a true right edge
        // in the drawn line.
        char_right_[i] =
            first_half ? (i ? char_right_[i - 1] : 0) : font.measure_text(text_.substr(0, i + 1)).x;
    }

    // Keep the caret inside the area and a short text at its left edge.
    const int full = width_of(int(length));
    const int before = width_of(caret_);
    const int lim = aw - caret_width_;
    // scroll_x_ is zero or negative. With an area of 100 and a caret of 1, lim is 99: a text of
    // 150 scrolled to -80 would leave a gap at the right and is pulled to -51. A text of 40 gives
    // 59 here, which the next step cuts to 0.
    if (full + scroll_x_ < lim)
        scroll_x_ = lim - full;
    scroll_x_ = std::min(scroll_x_, 0);
    // Then the caret is brought into view. At scroll -51, a caret at 30 would stand at -21, so the
    // scroll becomes -30; at scroll 0, a caret at 150 is past 99 and the scroll becomes -51.
    const int c = before + scroll_x_;
    if (c < 0)
        scroll_x_ = -before;
    else if (c > lim)
        scroll_x_ += lim - c;

    // The selection, with the caret as a column after its end or a gap at its start.
    const int first = std::min(anchor_, caret_);
    const int last = std::max(anchor_, caret_);
    const int f = width_of(first);
    const int g = width_of(last);
    const bool shown = !dragging_ && blink_phase_ < blink_period_ / 2 && has_focus();
    const int h = shown && caret_ < anchor_ ? caret_width_ : 0;
    const int i = shown && caret_ >= anchor_ ? caret_width_ : 0;
    // The caret is drawn with the selection picture. For a selection from 20 to 50, a visible
    // caret at the end gives x 20 and width 31, one at the start x 21 and width 29. Without a
    // selection only the one-pixel column remains.
    int x = scroll_x_ + f + h;
    int w = g - f + i - h;
    // Cuts off what is scrolled out at the left: x -8 with width 30 becomes x 0 with width 22.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (x + w >= aw)
        w = aw - x;
    if (w > 0)
        selection_picture_.paint(canvas, origin + Point{x, 0}, {w, ah});

    const Colour selected = has_focus() ? selection_focused_colour_ : selection_colour_;
    const int marked = g - f;
    const auto part = [this](int from, int to) {
        return text_.substr(std::size_t(from), std::size_t(to - from));
    };
    // Left of the caret, right-aligned against it.
    const Point left_size{scroll_x_ + before, ah};
    if (anchor_ < caret_) {
        font.draw_text(canvas, selected, part(anchor_, caret_), origin, left_size, 2, 1);
        if (left_size.x > marked)
            font.draw_text(canvas, colour, part(0, anchor_), origin, {left_size.x - marked, ah}, 2,
                           1);
    } else {
        font.draw_text(canvas, colour, part(0, caret_), origin, left_size, 2, 1);
    }
    // Right of the caret, left-aligned against it.
    const Point right_position = origin + Point{scroll_x_ + before, 0};
    // The mirror of the left side: whatever width the caret position leaves over, with the
    // unselected rest starting after the marked pixels.
    const Point right_size{aw - scroll_x_ - before, ah};
    if (anchor_ > caret_) {
        font.draw_text(canvas, selected, part(caret_, anchor_), right_position, right_size, 0, 1);
        if (right_size.x > marked)
            font.draw_text(canvas, colour, part(anchor_, int(length)),
                           right_position + Point{marked, 0}, {right_size.x - marked, ah}, 0, 1);
    } else {
        font.draw_text(canvas, colour, part(caret_, int(length)), right_position, right_size, 0, 1);
    }
}

} // namespace ui

/*
 * Gives a control its shared behaviour: a place in a container, a rect, skin properties, and
 * visible, enabled and focus state. The constructor reads the skin through the parent and then
 * joins it; the destructor leaves it. Visibility, enabling, form and properties are all asked up
 * the parent chain, so they depend on the containers above. There are two rects: the design rect
 * comes from the skin or set_layout_rect, the actual one from set_rect. Pen and key handlers here
 * do nothing or answer that the event was not taken.
 */
#include "ui/controls/control.h"

#include "foundation/log.h"
#include "ui/controls/anchor.h"
#include "ui/controls/control_container.h"
#include "ui/controls/posted_message_box.h"
#include "ui/forms/form.h"
#include "ui/skin/properties.h"

namespace ui {

namespace {

// The value no skin sets: a property read back as it was not set by the skin.
constexpr int kNotSet = 199901;
constexpr char16_t kNotSetText[] = u"199901";

// The lookup methods return references, so the empty text must be an object that outlives the
// call.
const std::u16string& empty_text() {
    static const std::u16string empty;
    return empty;
}

} // namespace

// The name goes into element_name_ for kind 1 and into name_ otherwise, and lookup_element() picks
// the same one. The parent must not be null: it is used without a test at the end.
Control::Control(ControlContainer* parent, const std::u16string& name, int kind)
    : kind_(kind), parent_(parent), name_(kind == 1 ? std::u16string() : name),
      element_name_(kind == 1 ? name : std::u16string()) {
    // The base reading on purpose: a subclass's read_properties cannot run before it is built.
    Control::read_common_properties();
    // Joins last, with the common properties such as the z-order already read. The subclass part
    // is not built yet, so calls the parent makes on the control now reach only the versions here.
    parent_->add_child(this);
}

Control::~Control() {
    if (parent_)
        parent_->remove_child(this);
}

// By default events go to the container, which is how they climb; a subclass may name another
// target.
ControlEvents* Control::event_target() const {
    return parent_;
}

bool Control::on_focus_request() {
    return false;
}

ControlContainer* Control::container() {
    return nullptr;
}

bool Control::binds_key(KeyCode) {
    return false;
}

void Control::set_z_order(int z_order) {
    z_order_ = z_order;
    if (parent_)
        parent_->sort_by_z_order();
}

void Control::set_want_focus(bool want) {
    want_focus_ = want;
    // Asks wants_focus() rather than the new flag, because a subclass may override the answer. A
    // focused control that no longer wants the focus passes it on.
    if (!wants_focus() && parent_ && parent_->focused() == this)
        parent_->move_focus(true);
}

bool Control::wants_focus() {
    return want_focus_;
}

bool Control::take_native_focus() {
    return false;
}

void Control::on_focus_gained() {
    invalidate();
}

void Control::on_focus_lost(Control*) {
    invalidate();
}

void Control::on_visible_changed(bool) {}

void Control::set_gestures(bool want) {
    want_gestures_ = want;
}

bool Control::gestures(Point) {
    return want_gestures_;
}

void Control::on_enabled_changed(bool) {}

void Control::paint(Canvas& canvas, Point, Point) {
    if (has_focus())
        focus_picture_.paint(canvas, position_, size_);
}

Cursor Control::cursor() {
    return hover_cursor_;
}

// The right and bottom edges are outside: at x 10 with width 20, points 10 to 29 hit and 30
// belongs to the neighbour.
bool Control::hit_test(Point point) {
    return point.x >= position_.x && point.y >= position_.y && point.x < position_.x + size_.x &&
           point.y < position_.y + size_.y;
}

void Control::on_pen_enter() {}
void Control::on_pen_move(Point) {}
void Control::on_pen_leave(Control*) {}
void Control::on_pen_down(Point, bool) {}
void Control::on_pen_up(Point, bool) {}
void Control::on_hold_down(Point, bool) {}
void Control::on_hold_up(Point, bool) {}
void Control::on_button1_down(Point, bool) {}
void Control::on_button1_up(Point, bool) {}
void Control::on_drag(Point, bool) {}

bool Control::on_char(const std::u16string&) {
    return false;
}

bool Control::on_key_down(KeyCode) {
    return false;
}

bool Control::on_key_up(KeyCode) {
    return false;
}

void Control::on_timer(int) {}

void Control::on_timer_message(int timer_id) {
    // Zero means no timer runs. Comparing the ids also drops a late message from a timer that was
    // killed or replaced.
    if (timer_id != 0 && timer_id == timer_id_)
        on_timer(timer_id);
}

void Control::set_rect(Point position, Point size) {
    // An unchanged rect costs no repaint. It also makes apply_rect() do nothing here; that call
    // matters for overrides that place child parts.
    if (position == position_ && size == size_)
        return;
    // Invalidated before and after the move, so that both the area left behind and the new one are
    // repainted.
    invalidate();
    position_ = position;
    size_ = size;
    invalidate();
}

Point Control::layout_size() {
    return design_size_;
}

void Control::read_properties() {
    read_common_properties();
}

ControlContainer* Control::panel_container() {
    return nullptr;
}

// ---- the form, the skin and texts ----

Form* Control::form() const {
    return parent_ ? parent_->form() : nullptr;
}

Properties* Control::properties() const {
    return parent_ ? parent_->properties() : nullptr;
}

// Kind 1 is looked up by its element name alone; other kinds use the parent's template name
// together with their own name.
const std::u16string& Control::lookup_kind() const {
    return kind_ == 1 || !parent_ ? empty_text() : parent_->template_name();
}

const std::u16string& Control::lookup_element() const {
    return kind_ == 1 ? element_name_ : name_;
}

Colour Control::get_color(const std::u16string& property, Colour fallback) const {
    // A control without properties gets the fallback, here and in the getters that follow, so
    // callers need no test of their own.
    Properties* p = properties();
    return p ? p->get_color(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

std::u16string Control::get_string(const std::u16string& property,
                                   const std::u16string& fallback) const {
    Properties* p = properties();
    return p ? p->get_string(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

int Control::get_scaled_int(const std::u16string& property, int fallback) const {
    Properties* p = properties();
    return p ? p->get_scaled_int(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

int Control::get_int(const std::u16string& property, int fallback) const {
    Properties* p = properties();
    return p ? p->get_int(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

Point Control::get_point(const std::u16string& property, Point fallback) const {
    Properties* p = properties();
    return p ? p->get_point(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

Cursor Control::get_cursor(const std::u16string& property, Cursor fallback) const {
    Properties* p = properties();
    return p ? p->get_cursor(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

PictureRef Control::get_picture(const std::u16string& property, const PictureRef& fallback) const {
    Properties* p = properties();
    return p ? p->get_picture(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

FontHandle Control::get_font(const std::u16string& property, const FontHandle& fallback) const {
    Properties* p = properties();
    return p ? p->get_font(lookup_kind(), lookup_element(), property, fallback) : fallback;
}

std::u16string Control::translate(const std::u16string& key) const {
    Properties* p = properties();
    // Without properties the key itself is returned, so there is still something to show.
    return p ? p->translate(key) : key;
}

std::u16string Control::translate(const std::u16string& key, const std::u16string& fallback) const {
    Properties* p = properties();
    return p ? p->translate(key, fallback) : fallback;
}

// ---- state ----

bool Control::is_visible() const {
    // The own flag is not enough: one hidden container above hides the control, and a control
    // without a parent counts as hidden. Enabling works the same way.
    return visible_ && parent_ && parent_->is_visible();
}

bool Control::is_enabled() const {
    return enabled_ && parent_ && parent_->is_enabled();
}

bool Control::has_focus() const {
    return parent_ && parent_->has_focus(this);
}

bool Control::is_hovered() const {
    return parent_ && parent_->hovered() == this;
}

void Control::take_focus() {
    if (!parent_)
        return;
    // Changing the focus can run other code, so the parent is kept in a local and this control is
    // not touched afterwards.
    ControlContainer* parent = parent_;
    parent->set_focused_child(this);
    parent->on_focus_request();
}

void Control::set_visible(bool visible) {
    bool parent_visible = parent_ && parent_->is_visible();
    bool was_visible = visible_ && parent_visible;
    visible_ = visible;
    if (was_visible != visible) {
        on_visible_changed(visible && parent_visible);
        // Goes to the form directly, because invalidate() ignores a control that has just been
        // hidden and its area would keep the old picture.
        if (Form* f = form())
            f->invalidate(position_, size_);
    }
    if (!parent_)
        return;
    // A hidden control must not keep the focus, so the parent moves it on.
    if (!visible_ && parent_->focused() == this)
        parent_->move_focus(true);
    // A control that appears takes the focus only if its parent has no focused child, so it never
    // pulls it from a sibling.
    if (is_visible() && is_enabled() && wants_focus() && !parent_->focused())
        parent_->set_focused_child(this);
}

// Compares the effective states, not the flags. Under a disabled parent the flag is stored but
// nothing is told, since the control was and stays disabled; refresh_enabled() can tell it once
// the parent is enabled.
void Control::set_enabled(bool enabled) {
    bool parent_enabled = parent_ && parent_->is_enabled();
    bool was_enabled = enabled_ && parent_enabled;
    bool now_enabled = enabled && parent_enabled;
    // Stored before the handler runs, so that is_enabled() already gives the new answer there.
    enabled_ = enabled;
    if (was_enabled != now_enabled) {
        on_enabled_changed(now_enabled);
        invalidate();
    }
    if (!enabled_ && parent_ && parent_->focused() == this)
        parent_->move_focus(true);
}

// Passes on a change of the parent's visibility. A control whose own flag is off stays hidden
// either way and hears nothing.
void Control::refresh_visible() {
    if (visible_)
        on_visible_changed(parent_ && parent_->is_visible());
}

void Control::refresh_enabled() {
    // A control disabled by its own flag is not affected by what the parent does.
    if (!enabled_)
        return;
    on_enabled_changed(parent_ && parent_->is_enabled());
    invalidate();
}

void Control::invalidate() {
    if (!is_visible())
        return;
    if (Form* f = form())
        f->invalidate(position_, size_);
}

// Stores the design rect only; the actual rect is left to the parent's relayout, and without a
// parent it does not change.
void Control::set_layout_rect(Point design_position, Point design_size) {
    design_position_ = design_position;
    design_size_ = design_size;
    if (parent_)
        parent_->relayout();
}

void Control::apply_rect() {
    set_rect(position_, size_);
}

void Control::set_timer(double seconds) {
    // Only one timer id is held, so the old timer is stopped first; otherwise it would run on with
    // nobody able to kill it. Without a form the id stays 0.
    kill_timer();
    if (Form* f = form())
        timer_id_ = f->set_timer(seconds);
}

void Control::kill_timer() {
    if (timer_id_ == 0)
        return;
    if (Form* f = form())
        f->kill_timer(timer_id_);
    // Cleared even when there is no form left to ask, so a late message no longer matches.
    timer_id_ = 0;
}

bool Control::is_modifier_down(int modifier) const {
    Form* f = form();
    return f && f->is_modifier_down(modifier);
}

// ---- skin ----

void Control::check_unsupported_int(const std::u16string& property) {
    if (get_int(property, kNotSet) != kNotSet)
        report_unsupported(property, u"Count Property {");
}

void Control::check_unsupported_string(const std::u16string& property) {
    if (get_string(property, kNotSetText) != kNotSetText)
        report_unsupported(property, u"String Property {");
}

void Control::report_unsupported(const std::u16string& property, const char16_t* type) {
    // Names the template, the control and the property, so that the skin entry can be found from
    // the log or the box.
    std::u16string text = u"Form {" + (parent_ ? parent_->template_name() : empty_text()) +
                          u"}\nControl {" + name_ + u"}\n" + type + property + u"}\n";
    os::log_stream() << u"Unsupported: " << text;
    // Shown once the message loop runs again: the control and its form may be half-built now.
    Form* f = form();
    post_message_box(f ? f->window() : nullptr, u"Unsupported", text);
}

void Control::read_common_properties() {
    // Kind 2 controls take nothing from the skin and keep the values they have.
    if (kind_ == 2)
        return;
    // The current cursor is the fallback, so reading again keeps it when the skin names none; the
    // properties below go back to fixed defaults instead.
    hover_cursor_ = get_cursor(u"Cursor", hover_cursor_);
    anchor_x_ = anchor_mode_by_name(get_string(u"AnchorX", u""));
    anchor_y_ = anchor_mode_by_name(get_string(u"AnchorY", u""));
    focus_picture_ = get_picture(u"Focus", PictureRef());
    tab_order_ = get_int(u"TabOrder", 0);
    // Fills the design rect only; position_ and size_ stay as they are until set_rect.
    design_position_ = get_point(u"Position", Point{});
    design_size_ = get_point(u"Size", Point{});
    check_unsupported_int(u"Visible");
    check_unsupported_int(u"Enabled");
    check_unsupported_int(u"Gestures");
    z_order_ = get_int(u"ZOrder", 0);
    check_unsupported_int(u"WantFocus");
}

} // namespace ui

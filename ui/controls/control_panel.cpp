/*
 * Joins two roles: towards its parent it is a Control, and inside it owns inner_, a container to
 * which it passes input, focus, visibility and layout. The template name is settled first, because
 * it decides what inner_ loads and which pictures serve as background. Construction and reload
 * both go from template to container to backgrounds. The focus state then selects the picture used
 * for painting and for hit testing alike.
 */
#include "ui/controls/control_panel.h"

#include "ui/skin/properties.h"

#include <algorithm>

namespace ui {

// read_template() runs while inner_ is still being initialised, so it may use only the Control
// base. The automatic children come last, once the container has its rectangle.
ControlPanel::ControlPanel(ControlContainer* parent, const std::u16string& name, int kind)
    : Control(parent, name, kind), inner_(form(), properties(), read_template(), 0, this) {
    read_backgrounds();
    // The container laid the panel out before there was a container to anchor.
    set_rect(position_, size_);
    inner_.create_auto_children();
}

ControlPanel::~ControlPanel() = default;

// An empty result means no template; read_backgrounds() tests for that before asking the container
// for form pictures.
std::u16string ControlPanel::read_template() {
    if (kind_ == 2)
        return {};
    std::u16string name = get_string(u"FormTemplate", u"");
    Properties* p = properties();
    return !name.empty() && p && p->has_form(name) ? name : std::u16string();
}

void ControlPanel::read_backgrounds() {
    background_ = kind_ == 2 ? PictureRef() : get_picture(u"Background", PictureRef());
    // The template form's own pictures win over the panel node's.
    if (!inner_.template_name().empty())
        background_ = inner_.get_form_picture(u"Background", background_);
    // Starts from the background already settled above, so a skin without a focus picture shows
    // the same one in both states.
    background_focus_ = kind_ == 2 ? background_ : get_picture(u"BackgroundFocus", background_);
    if (!inner_.template_name().empty())
        background_focus_ = inner_.get_form_picture(u"BackgroundFocus", background_focus_);
}

void ControlPanel::read_properties() {
    read_common_properties();
    // The name must be set before the reload, and the backgrounds read after it, since they depend
    // on the container's template.
    inner_.set_template_name(read_template());
    inner_.reload_from_skin();
    read_backgrounds();
}

const PictureRef& ControlPanel::shown_background() const {
    return has_focus() ? background_focus_ : background_;
}

// ---- focus, visibility and enabled state ----

bool ControlPanel::on_focus_request() {
    take_focus();
    return true;
}

ControlContainer* ControlPanel::container() {
    return &inner_;
}

ControlContainer* ControlPanel::panel_container() {
    return &inner_;
}

bool ControlPanel::take_native_focus() {
    return inner_.focused_take_native_focus();
}

void ControlPanel::on_focus_gained() {
    // Gaining or losing the focus can switch shown_background(), hence the repaint in both
    // handlers.
    invalidate();
    inner_.set_active(true);
}

void ControlPanel::on_focus_lost(Control*) {
    inner_.set_active(false);
    invalidate();
}

void ControlPanel::on_visible_changed(bool visible) {
    inner_.set_visible(visible);
}

bool ControlPanel::gestures(Point point) {
    return inner_.child_wanting_gestures(point);
}

void ControlPanel::on_enabled_changed(bool enabled) {
    inner_.set_enabled(enabled);
}

// ---- painting and the pen ----

void ControlPanel::paint(Canvas& canvas, Point area_position, Point area_size) {
    shown_background().paint(canvas, position_, size_);
    inner_.paint(canvas, area_position, area_size);
    Control::paint(canvas, area_position, area_size);
}

bool ControlPanel::hit_test(Point point) {
    // Children are asked first, so a child lying over a transparent part of the background still
    // makes the panel hit.
    if (inner_.child_hit(point))
        return true;
    if (!Control::hit_test(point))
        return false;
    // The picture on the screen decides, so a focus background of another shape is what the
    // pen meets.
    return !shown_background().is_transparent_at(point, position_, size_);
}

void ControlPanel::on_pen_move(Point point) {
    // Points go down unchanged, here and in the other pen methods: set_rect() gives the container
    // the panel's own position, so no offset is applied.
    inner_.on_mouse_move(point);
}

void ControlPanel::on_pen_leave(Control*) {
    inner_.on_pen_leave();
}

void ControlPanel::on_pen_down(Point point, bool double_tap) {
    inner_.on_pen_down(point, double_tap);
}

void ControlPanel::on_pen_up(Point point, bool double_tap) {
    inner_.on_pen_up(point, double_tap);
}

void ControlPanel::on_hold_down(Point point, bool flag) {
    inner_.on_hold_down(point, flag);
}

void ControlPanel::on_hold_up(Point point, bool flag) {
    inner_.on_hold_up(point, flag);
}

void ControlPanel::on_button1_down(Point point, bool flag) {
    inner_.on_button1_down(point, flag);
}

void ControlPanel::on_button1_up(Point point, bool flag) {
    inner_.on_button1_up(point, flag);
}

void ControlPanel::on_drag(Point point, bool flag) {
    inner_.on_drag(point, flag);
}

// ---- keys, characters and timers ----

bool ControlPanel::on_char(const std::u16string& text) {
    return inner_.on_char(text);
}

bool ControlPanel::on_key_down(KeyCode key) {
    // The container's answer is returned as it is. ControlSelector overrides both key methods and
    // so keeps its keys from the children.
    return inner_.on_key_down(key);
}

bool ControlPanel::on_key_up(KeyCode key) {
    return inner_.on_key_up(key);
}

void ControlPanel::on_timer_message(int timer_id) {
    // The local weak pointer outlives the panel. If the base call deletes the panel, life_ goes
    // with it, expired() turns true and inner_ is not touched.
    std::weak_ptr<char> alive = life_;
    Control::on_timer_message(timer_id);
    if (!alive.expired())
        inner_.on_timer_message(timer_id);
}

// ---- layout ----

void ControlPanel::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    inner_.on_size(position, size);
}

void ControlPanel::set_rect_no_layout(Point position, Point size) {
    // Naming the base version bypasses ControlPanel::set_rect() and its on_size() call.
    Control::set_rect(position, size);
    inner_.place(position, size);
}

Point ControlPanel::layout_size() {
    Point needed = inner_.minimum_size();
    Point design = design_size();
    // Each axis is taken separately: a design of 100 by 40 with children needing 80 by 60 gives
    // 100 by 60.
    return {std::max(design.x, needed.x), std::max(design.y, needed.y)};
}

} // namespace ui

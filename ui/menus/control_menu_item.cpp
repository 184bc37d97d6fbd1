/*
 * Menu entries join their form's menu on construction and leave it when hidden or destroyed, with
 * in_menu_ guarding against a double entry. Changes of text, tick, image or enabled state only
 * invalidate the menu; the new values reach it when FormMenu next calls describe().
 */
#include "ui/menus/control_menu_item.h"

#include "ui/controls/control_container.h"
#include "ui/forms/form.h"
#include "ui/menus/menu_item.h"

namespace ui {

ControlMenuItem::ControlMenuItem(ControlContainer* container, const std::u16string& name,
                                 const std::u16string& default_text, int position,
                                 const std::u16string& group)
    : Control(container, name, 2), text_(default_text), group_(group) {
    // Has to come before join_menu(), because add_item() sorts by order(), which is this z-order.
    set_z_order(position);
    set_want_focus(false);
    translate_text();
    join_menu();
}

ControlMenuItem::~ControlMenuItem() {
    leave_menu();
}

void ControlMenuItem::translate_text() {
    if (!text_.empty())
        text_ = translate(name(), text_);
}

// Without a form the flag stays false, so a later on_visible_changed(true) can still join.
void ControlMenuItem::join_menu() {
    Form* f = form();
    if (in_menu_ || !f)
        return;
    in_menu_ = true;
    f->menu().add_item(this);
}

void ControlMenuItem::leave_menu() {
    Form* f = form();
    if (!in_menu_ || !f)
        return;
    in_menu_ = false;
    f->menu().remove_item(this);
}

void ControlMenuItem::menu_changed() {
    if (Form* f = form())
        f->menu().invalidate();
}

void ControlMenuItem::on_visible_changed(bool visible) {
    if (visible)
        join_menu();
    else
        leave_menu();
}

void ControlMenuItem::on_enabled_changed(bool) {
    menu_changed();
}

void ControlMenuItem::read_properties() {
    translate_text();
    menu_changed();
}

// The assignment discards whatever the caller's item held. The owner set here is how FormMenu gets
// back to this control to call on_menu_popup().
void ControlMenuItem::describe(MenuItem& item) {
    item = MenuItem(name(), text_);
    item.enabled = is_enabled();
    item.separator_after = separator_after_;
    item.checked = checked_;
    item.image_index = image_index_;
    item.owner = this;
}

// An ungrouped item whose name equals one of FormMenu's group constants is treated as a member of
// that group.
std::u16string ControlMenuItem::group() {
    return group_.empty() ? name() : group_;
}

void ControlMenuItem::set_text(const std::u16string& text) {
    text_ = text;
    menu_changed();
}

void ControlMenuItem::set_checked(bool checked) {
    checked_ = checked;
    menu_changed();
}

void ControlMenuItem::set_separator_after(bool separator) {
    separator_after_ = separator;
    menu_changed();
}

void ControlMenuItem::set_image_index(int index) {
    image_index_ = index;
    menu_changed();
}

ControlMenuMainImpl::ControlMenuMainImpl(ControlContainer* container, const std::u16string& name,
                                         int kind)
    : Control(container, name, kind) {
    set_want_focus(false);
    // Kept so that the destructor can tell whether form() is still the form it registered with.
    registered_ = form();
    if (registered_)
        registered_->register_menu_main(this);
}

ControlMenuMainImpl::~ControlMenuMainImpl() {
    // A form that is going away has already let go of its controls.
    if (registered_ && form() == registered_)
        registered_->unregister_menu_main(this);
}

} // namespace ui

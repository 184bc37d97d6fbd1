/*
 * Presents buttons as items of their form's menu. A behaviour registers itself as a provider while
 * its button is visible and fills in the item from the button's current values in describe.
 * Changes of text, enabled or checked state therefore only invalidate the menu. The form is looked
 * up at each use, and a button without one simply has no menu.
 */
#include "ui/controls/buttons/menu_button_impls.h"

#include "foundation/log.h"
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/buttons/window_button_impls.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"
#include "ui/menus/form_menu.h"
#include "ui/menus/menu_item.h"

#include <algorithm>

namespace ui {

namespace {

// Keeps a form's own menu items ahead of the buttons turned into items.
constexpr int kButtonOrderBase = 1000000;

} // namespace

ControlButtonImplMenu::ControlButtonImplMenu(ControlButtonBase* button, const std::u16string& group,
                                             bool drawn, bool takes_focus)
    : ControlButtonImpl(button, drawn, takes_focus), group_(group) {
    // A hidden button joins later, through on_visible_changed. While this constructor runs,
    // virtual calls reach this class's versions, not those of a derived behaviour.
    if (button_->is_visible())
        if (FormMenu* m = menu())
            m->add_item(this);
}

ControlButtonImplMenu::~ControlButtonImplMenu() {
    // Every occurrence goes, whatever the visibility says now: no dangling provider is left.
    if (FormMenu* m = menu())
        m->remove_item(this);
}

FormMenu* ControlButtonImplMenu::menu() const {
    Form* form = button_->form();
    return form ? &form->menu() : nullptr;
}

void ControlButtonImplMenu::invalidate_menu() {
    if (FormMenu* m = menu())
        m->invalidate();
}

void ControlButtonImplMenu::on_text_changed(const std::u16string&) {
    invalidate_menu();
}

void ControlButtonImplMenu::on_visible_changed(bool visible) {
    FormMenu* m = menu();
    if (!m)
        return;
    const auto& providers = m->providers();
    // Guards against a second entry when a button already listed is reported visible again.
    const bool registered = std::find(providers.begin(), providers.end(),
                                      static_cast<MenuItemProvider*>(this)) != providers.end();
    if (visible && !registered)
        m->add_item(this);
    else if (!visible)
        m->remove_item(this);
}

void ControlButtonImplMenu::on_enabled_changed(bool) {
    invalidate_menu();
}

void ControlButtonImplMenu::describe(MenuItem& item) {
    // Replaces the whole item, so an override must call this first and add its own fields
    // afterwards.
    item = MenuItem(button_->name(), button_->text());
    item.enabled = button_->is_enabled();
    item.owner = button_;
}

int ControlButtonImplMenu::order() {
    // Buttons keep their z-order among themselves: 3 and 7 become 1000003 and 1000007.
    return button_->z_order() + kButtonOrderBase;
}

// One flag sets both painting and focus. Besides the menu item, the button is registered with the
// form's implementation as an OK button.
ControlButtonImplMenuOK::ControlButtonImplMenuOK(ControlButtonBase* button, bool solid)
    : ControlButtonImplMenu(button, kGroupOk, solid, solid) {
    if (Form* form = button->form())
        form->impl().register_button_ok(button);
}

// Runs before the base destructor, so the OK registration goes first and the menu item after it.
ControlButtonImplMenuOK::~ControlButtonImplMenuOK() {
    if (Form* form = button_->form())
        form->impl().unregister_button_ok(button_);
}

ControlButtonCloseSmartphone::ControlButtonCloseSmartphone(ControlButtonBase* button)
    : ControlButtonImplMenu(button, u"", false, false) {}

// The button's on_click still raises the click event after this returns, so the button has to
// outlive this call.
void ControlButtonCloseSmartphone::click(const PenClick&) {
    os::log_stream() << u"ControlButtonCloseSmartphone WM_CLOSE sent\n";
    post_close_to_form(button_);
}

ControlButtonImplMenuCheck::ControlButtonImplMenuCheck(ControlCheck* check)
    : ControlButtonImplMenu(check, u"", false, false), check_(check) {}

// The check stores its new state before calling this, so the next describe reads the right value.
void ControlButtonImplMenuCheck::on_checked_changed(bool) {
    invalidate_menu();
}

void ControlButtonImplMenuCheck::describe(MenuItem& item) {
    ControlButtonImplMenu::describe(item);
    item.checked = check_->is_checked();
}

} // namespace ui

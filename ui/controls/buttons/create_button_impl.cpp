/*
 * Maps a button's Action and the device kind to a new behaviour object, which the caller owns. The
 * overloads without a platform ask button_platform at every call, so a replaced platform reaches a
 * button only when its behaviour is next made. Checks have a shorter rule of their own that looks
 * at the Action for one exception only.
 */
#include "ui/controls/buttons/create_button_impl.h"

#include "ui/controls/buttons/control_check.h"
#include "ui/controls/buttons/menu_button_impls.h"
#include "ui/controls/buttons/window_button_impls.h"
#include "ui/menus/menu_item_provider.h"

namespace ui {

namespace {

std::unique_ptr<ControlButtonImpl> plain(ControlButtonBase* button, bool drawn, bool focus) {
    return std::make_unique<ControlButtonImpl>(button, drawn, focus);
}

// A form's own focus-wanting button is a right soft-key entry on Smartphone.
std::unique_ptr<ControlButtonImpl> smartphone_ordinary(ControlButtonBase* button,
                                                       bool wants_focus) {
    // The button is then neither painted nor hit, as the menu item stands in for it. Other
    // ordinary buttons stay drawn but cannot take the focus.
    if (button->kind() == 0 && wants_focus)
        return std::make_unique<ControlButtonImplMenu>(button, u"", false, false);
    return plain(button, true, false);
}

} // namespace

std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase* button,
                                                      ButtonPlatform platform) {
    const bool smartphone = platform.smartphone;
    const bool wm5 = platform.wm5_or_later;
    // Asks Control directly, past the button's override. That override also needs a behaviour, and
    // replace_behaviour has just removed the old one, so it would answer false here.
    const bool wants_focus = button->Control::wants_focus();
    switch (button->action()) {
    case ACTION_NOTHING:
        return smartphone ? smartphone_ordinary(button, wants_focus) : plain(button, true, true);
    case ACTION_CAPTION:
        if (smartphone)
            return std::make_unique<ControlButtonImplCaptionSmartphone>(button);
        return std::make_unique<ControlButtonImplCaptionPocket>(button);
    case ACTION_BORDER_LEFT:
    case ACTION_BORDER_RIGHT:
    case ACTION_BORDER_BOTTOM:
    case ACTION_BORDER_TOP:
    case ACTION_CORNER_BOTTOM_LEFT:
    case ACTION_CORNER_BOTTOM_RIGHT:
    case ACTION_CORNER_TOP_LEFT:
    case ACTION_CORNER_TOP_RIGHT:
        return plain(button, false, false);
    case ACTION_BUTTON_CLOSE:
        if (smartphone)
            return std::make_unique<ControlButtonCloseSmartphone>(button);
        return std::make_unique<ControlButtonImplClosePocket>(button);
    case ACTION_BUTTON_MINIMIZE:
    case ACTION_BUTTON_MAXIMIZE:
        // The plain behaviour adds nothing to the click, so the effect is left to whoever hears
        // the click event.
        return smartphone ? plain(button, false, false) : plain(button, true, true);
    case ACTION_BUTTON_SYSMENU:
        // The platform has no system menu for skinned forms: the button is only decoration
        // and stays out of sight, as the frame's borders do.
        return plain(button, false, false);
    case ACTION_BUTTON_OK:
    case ACTION_BUTTON_YES: {
        // Yes stays a visible, focusable button beside its menu item on later Pocket devices,
        // while OK is present there only as the item. Smartphone shows neither as a button.
        const bool solid = button->action() == ACTION_BUTTON_YES;
        if (smartphone)
            return std::make_unique<ControlButtonImplMenu>(button, kGroupOk, false, false);
        if (wm5)
            return std::make_unique<ControlButtonImplMenuOK>(button, solid);
        return std::make_unique<ControlButtonImplOKPocket>(button, solid);
    }
    case ACTION_BUTTON_CANCEL:
        if (smartphone)
            return std::make_unique<ControlButtonImplMenu>(button, kGroupMenu, false, false);
        // Here Cancel is both a drawn button and a menu item; Smartphone has just the item, and
        // older Pocket devices just the button.
        if (wm5)
            return std::make_unique<ControlButtonImplMenu>(button, kGroupMenu, true, true);
        return plain(button, true, true);
    case ACTION_BUTTON_NO_MENU:
        // Drawn and focusable on every device, Smartphone included; create_check_impl makes the
        // same exception.
        return plain(button, true, true);
    case ACTION_BUTTON_SIMPLE_OK:
        if (smartphone)
            return plain(button, false, false);
        return std::make_unique<ControlButtonImplOKPocket>(button, false);
    }
    // An Action without a case of its own is treated like ACTION_NOTHING.
    return smartphone ? smartphone_ordinary(button, wants_focus) : plain(button, true, true);
}

std::unique_ptr<ControlButtonImpl> create_button_impl(ControlButtonBase* button) {
    return create_button_impl(button, button_platform());
}

std::unique_ptr<ControlButtonImpl> create_check_impl(ControlCheck* check, ButtonPlatform platform) {
    if (platform.smartphone && check->action() != ACTION_BUTTON_NO_MENU) {
        // Only a check of kind 0 that wants the focus becomes a menu item; others on Smartphone
        // are drawn without taking the focus.
        if (check->kind() == 0 && check->Control::wants_focus())
            return std::make_unique<ControlButtonImplMenuCheck>(check);
        return plain(check, true, false);
    }
    return plain(check, true, true);
}

std::unique_ptr<ControlButtonImpl> create_check_impl(ControlCheck* check) {
    return create_check_impl(check, button_platform());
}

} // namespace ui

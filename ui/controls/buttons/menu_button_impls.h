#pragma once
// Behaviours that put the button into its form's soft-key menus instead of on the screen: the
// item is there while the button is visible, and choosing it clicks the button.
#include "ui/controls/buttons/control_button_impl.h"
#include "ui/menus/menu_item_provider.h"

namespace ui {

class ControlCheck;
class FormMenu;

class ControlButtonImplMenu : public ControlButtonImpl, public MenuItemProvider {
public:
    ControlButtonImplMenu(ControlButtonBase* button, const std::u16string& group, bool drawn,
                          bool takes_focus);
    ~ControlButtonImplMenu() override;

    void on_text_changed(const std::u16string& text) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;

    void describe(MenuItem& item) override;
    bool is_popup() override { return false; }
    std::u16string group() override { return group_; }
    int order() override;

protected:
    FormMenu* menu() const;
    void invalidate_menu();

private:
    std::u16string group_;
};

// The left soft key on Windows Mobile 5 that the title bar's OK also clicks.
class ControlButtonImplMenuOK : public ControlButtonImplMenu {
public:
    ControlButtonImplMenuOK(ControlButtonBase* button, bool solid);
    ~ControlButtonImplMenuOK() override;
};

// A right soft-key entry that closes the form window.
class ControlButtonCloseSmartphone : public ControlButtonImplMenu {
public:
    explicit ControlButtonCloseSmartphone(ControlButtonBase* button);
    void click(const PenClick& click) override;
};

// A checkable right soft-key entry carrying the check's state.
class ControlButtonImplMenuCheck : public ControlButtonImplMenu {
public:
    explicit ControlButtonImplMenuCheck(ControlCheck* check);
    void on_checked_changed(bool checked) override;
    void describe(MenuItem& item) override;

private:
    ControlCheck* check_;
};

} // namespace ui

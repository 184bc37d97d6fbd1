#pragma once
// The menu providers of one form and how their items make up the soft keys.
#include <vector>

namespace ui {

class Form;
class MenuItem;
class MenuItemProvider;

class FormMenu {
public:
    explicit FormMenu(Form* form) : form_(form) {}
    FormMenu(const FormMenu&) = delete;
    FormMenu& operator=(const FormMenu&) = delete;

    // Appends and sorts by order; equal orders keep their registration order.
    void add_item(MenuItemProvider* provider);
    // Removes every occurrence.
    void remove_item(MenuItemProvider* provider);
    // The form's menu bar is rebuilt after the message being handled.
    void invalidate();

    // Adds the provider's item to the target: a plain item as it is; a popup after its owner
    // filled it, as a submenu (keep_popup) or as its children.
    void append_provider_item(MenuItemProvider* provider, MenuItem& target, bool keep_popup);
    // Lets the owner of the provider item with the item's id fill the item's children.
    void dispatch_item(MenuItem& item);
    // The "#smartphone_ok#" items; one item becomes the key itself.
    void build_left_soft_key(MenuItem& target);
    // Ordinary items, then the menu popup's children, then tab items between separators.
    void build_right_soft_key(MenuItem& target);

    const std::vector<MenuItemProvider*>& providers() const { return providers_; }

private:
    // Owners filling popups may remove providers: walks over a copy skip those gone.
    bool has(MenuItemProvider* provider) const;
    // One child becomes the target; several under an empty text take the translated title.
    void finish_key(MenuItem& target, const char16_t* title_key, const char16_t* title);

    Form* form_;
    std::vector<MenuItemProvider*> providers_;
};

} // namespace ui

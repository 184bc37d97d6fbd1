/*
 * Keeps a form's menu providers in order and builds the contents of its two soft keys from them.
 * Providers describe themselves anew for each build, so no item state is cached here; adding or
 * removing one just tells the form that its menu changed. The list holds plain pointers, so a
 * provider must be removed before it is destroyed. Loops that call out to owners run over a copy
 * of the list and ask has() before touching an entry.
 */
#include "ui/menus/form_menu.h"

#include "ui/controls/control.h"
#include "ui/forms/form.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/menu_item_provider.h"
#include "ui/skin/properties.h"

#include <algorithm>

namespace ui {

void FormMenu::add_item(MenuItemProvider* provider) {
    providers_.push_back(provider);
    // Equal order() falls back to sequence(): orders 5, 2, 5 with sequences 1, 2, 3 come out as
    // sequences 2, 1, 3.
    std::stable_sort(providers_.begin(), providers_.end(),
                     [](MenuItemProvider* a, MenuItemProvider* b) {
                         if (a->order() != b->order())
                             return a->order() < b->order();
                         return a->sequence() < b->sequence();
                     });
    invalidate();
}

void FormMenu::remove_item(MenuItemProvider* provider) {
    providers_.erase(std::remove(providers_.begin(), providers_.end(), provider), providers_.end());
    invalidate();
}

void FormMenu::invalidate() {
    if (form_)
        form_->menu_changed();
}

// A popup's owner gets on_menu_popup() first, so that the children exist before they are used.
// With keep_popup the popup stays a submenu; without it its children go straight into the target,
// which takes over the popup's text only while it has none of its own.
void FormMenu::append_provider_item(MenuItemProvider* provider, MenuItem& target, bool keep_popup) {
    MenuItem item;
    provider->describe(item);
    if (!provider->is_popup()) {
        target.children.add(item);
        return;
    }
    if (item.owner)
        item.owner->on_menu_popup(item);
    if (keep_popup) {
        target.children.add(item);
    } else {
        for (const MenuItem& child : item.children)
            target.children.add(child);
        if (target.text.empty())
            target.text = item.text;
    }
    set_owner(target, item.owner);
}

// Finds the provider by comparing ids with a fresh description, then lets the owner fill the
// caller's item, not that temporary one. The search goes on after a match, so providers that share
// an id are all asked.
void FormMenu::dispatch_item(MenuItem& item) {
    // An owner filling its popup may change the providers.
    std::vector<MenuItemProvider*> providers = providers_;
    for (MenuItemProvider* provider : providers) {
        if (!has(provider))
            continue;
        MenuItem described;
        provider->describe(described);
        if (described.id != item.id)
            continue;
        if (described.owner) {
            described.owner->on_menu_popup(item);
            set_owner(item, described.owner);
        }
    }
}

bool FormMenu::has(MenuItemProvider* provider) const {
    return std::find(providers_.begin(), providers_.end(), provider) != providers_.end();
}

void FormMenu::build_left_soft_key(MenuItem& target) {
    std::vector<MenuItemProvider*> providers = providers_;
    for (MenuItemProvider* provider : providers)
        if (has(provider) && provider->group() == kGroupOk)
            append_provider_item(provider, target, false);
    finish_key(target, u"menuSoftButtonOk", u"Action");
}

// The separate passes fix the sequence whatever the z-orders are: other groups first with their
// popups kept as submenus, then the entries of kGroupMenu, then those of kGroupTab between
// separators. Within a pass the provider order holds.
void FormMenu::build_right_soft_key(MenuItem& target) {
    std::vector<MenuItemProvider*> providers = providers_;
    for (MenuItemProvider* provider : providers) {
        if (!has(provider))
            continue;
        std::u16string group = provider->group();
        if (group != kGroupOk && group != kGroupMenu && group != kGroupTab)
            append_provider_item(provider, target, true);
    }
    for (MenuItemProvider* provider : providers)
        if (has(provider) && provider->group() == kGroupMenu)
            append_provider_item(provider, target, false);
    for (MenuItemProvider* provider : providers) {
        if (!has(provider) || provider->group() != kGroupTab)
            continue;
        target.children.add_separator();
        append_provider_item(provider, target, false);
        target.children.add_separator();
    }
    finish_key(target, u"menuSoftButtonMenu", u"Menu");
}

void FormMenu::finish_key(MenuItem& target, const char16_t* title_key, const char16_t* title) {
    // A key without entries gets no default title either.
    if (target.children.empty())
        return;
    if (target.children.count() == 1) {
        // The copy is needed: the child lives inside target.children, which the assignment to
        // target replaces. The key then is that entry itself, with its own text instead of the
        // default title.
        MenuItem only = target.children[0];
        target = only;
        return;
    }
    if (target.text.empty()) {
        Properties* properties = form_ ? form_->properties() : nullptr;
        target.text = properties ? properties->translate(title_key, title) : title;
    }
}

} // namespace ui

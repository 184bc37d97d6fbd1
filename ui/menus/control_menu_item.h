#pragma once
// Menu entries that pages create: a control without skin node or picture that registers itself
// in its form's menu while it is visible. The popup form offers a whole submenu that its owner
// fills when it opens.
#include "ui/controls/control.h"
#include "ui/menus/menu_item_provider.h"

namespace ui {

class ControlMenuItem : public Control, public MenuItemProvider {
public:
    // `position` is the z-order, which orders the form's menu; an empty group makes the item
    // its own group.
    ControlMenuItem(ControlContainer* container, const std::u16string& name,
                    const std::u16string& default_text, int position, const std::u16string& group);
    ~ControlMenuItem() override;

    // The language text of the name, with the current text as default; an empty text stays.
    void translate_text();

    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void read_properties() override;

    void describe(MenuItem& item) override;
    bool is_popup() override { return false; }
    std::u16string group() override;
    int order() override { return z_order(); }

    const std::u16string& text() const { return text_; }
    void set_text(const std::u16string& text);
    void set_checked(bool checked);
    void set_separator_after(bool separator);
    void set_image_index(int index);

private:
    void join_menu();
    void leave_menu();
    void menu_changed();

    std::u16string text_;
    bool separator_after_ = false;
    bool checked_ = false;
    int image_index_ = -1;
    std::u16string group_;
    bool in_menu_ = false;
};

class ControlMenuPopupItem : public ControlMenuItem {
public:
    using ControlMenuItem::ControlMenuItem;
    bool is_popup() override { return true; }
};

// The invisible control whose presence gives its form a menu bar.
class ControlMenuMainImpl : public Control {
public:
    ControlMenuMainImpl(ControlContainer* container, const std::u16string& name, int kind);
    ~ControlMenuMainImpl() override;

    void paint(Canvas&, Point, Point) override {}
    bool hit_test(Point) override { return false; }
    void on_visible_changed(bool) override {}
    void on_enabled_changed(bool) override {}

private:
    Form* registered_ = nullptr;
};

} // namespace ui

/*
 * Steps through a list of texts with two arrows around an item button. Arrow clicks, a new index
 * and construction all go through update(), which wraps index_ and brings the buttons into line
 * with items. Keys act by pressing and releasing the matching button.
 */
#include "ui/controls/control_selector.h"

namespace ui {

ControlSelector::ControlSelector(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlPanel(parent, name, kind), btn_left_(container(), u"btnLeft", 0),
      btn_right_(container(), u"btnRight", 0), btn_item_(container(), u"btnItem", 0) {
    // The selector takes the focus and handles the keys itself.
    btn_left_.set_want_focus(false);
    btn_right_.set_want_focus(false);
    btn_item_.set_want_focus(false);
    update();
}

ControlSelector::~ControlSelector() = default;

void ControlSelector::update() {
    const int n = int(items.size());
    if (n > 0) {
        // The double remainder also wraps negative indexes: with 5 items, -1 gives -1, then 4,
        // then 4, the last item.
        index_ = ((index_ % n) + n) % n;
        btn_item_.set_text(items[std::size_t(index_)]);
    } else {
        index_ = 0;
        btn_item_.set_text(u"");
    }
    btn_left_.set_enabled(n > 0);
    btn_right_.set_enabled(n > 0);
}

void ControlSelector::set_current_index(int index) {
    if (index == index_)
        return;
    index_ = index;
    update();
    // Raised last, when index and text already agree.
    on_changed(this);
}

void ControlSelector::step(ControlRepeatButton& arrow, int by) {
    index_ += by;
    update();
    // While repeated() is true, the index and text move on without raising on_changed.
    if (!arrow.repeated())
        on_changed(this);
}

// Arrow clicks stop here; a click on the item climbs on with the selector as its sender.
bool ControlSelector::on_clicked(Control* sender, const PenClick& click) {
    if (sender == &btn_left_)
        step(btn_left_, -1);
    else if (sender == &btn_right_)
        step(btn_right_, 1);
    else if (sender == &btn_item_)
        return ControlPanel::on_clicked(this, click);
    return true;
}

ControlButtonBase* ControlSelector::button_for(KeyCode key) {
    switch (key) {
    case KEY_LEFT:
        return &btn_left_;
    case KEY_RIGHT:
        return &btn_right_;
    case KEY_ENTER:
        return &btn_item_;
    default:
        return nullptr;
    }
}

bool ControlSelector::on_key_down(KeyCode key) {
    ControlButtonBase* button = is_enabled() ? button_for(key) : nullptr;
    if (!button)
        return false;
    button->set_pressed(true);
    return true;
}

bool ControlSelector::on_key_up(KeyCode key) {
    // Not tied to is_enabled(), so a button pressed before the selector was disabled is still
    // released.
    ControlButtonBase* button = button_for(key);
    if (!button)
        return false;
    button->set_pressed(false);
    return true;
}

void ControlSelector::on_focus_lost(Control* next) {
    // Releases all three, as the key-up may come after the focus has moved.
    btn_left_.set_pressed(false);
    btn_right_.set_pressed(false);
    btn_item_.set_pressed(false);
    ControlPanel::on_focus_lost(next);
}

} // namespace ui

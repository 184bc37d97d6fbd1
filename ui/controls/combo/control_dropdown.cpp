/*
 * Opens a popup form for a control and blocks in that form's modal loop until it closes. The
 * button calls open(), which creates the popup, runs the loop, raises on_dropdown and only then
 * releases the popup. While the popup exists its events go to the dropdown. Handlers run by the
 * loop may delete the dropdown, so open() tests the life token after each step that can run them.
 */
#include "ui/controls/combo/control_dropdown.h"

#include "platform/window.h"
#include "ui/forms/form_combo.h"

namespace ui {

// The popup: Esc, Back and Enter close it when its controls leave them. Its events go to the
// control that opened it until that control lets it go.
class DropdownPopup : public FormCombo {
public:
    DropdownPopup(ControlDropdown& dropdown, Point position, Point size)
        : FormCombo(dropdown.form(), dropdown.properties(), dropdown.dropdown_form(), nullptr,
                    position, size),
          dropdown_(&dropdown) {
        // The shell titles the foreground window: the popup keeps its form's title there.
        char16_t title[128] = {};
        // The buffer holds 127 characters and the terminator, so a longer title is cut.
        if (Form* form = dropdown.form(); form && GetWindowTextW(form->window(), title, 128) > 0)
            SetWindowTextW(window(), title);
    }

    bool on_key_down(KeyCode key) override {
        if (FormCombo::on_key_down(key))
            return true;
        // Back (which arrives as Backspace) closes the list as Escape does.
        if (key != KEY_ESC && key != KEY_ENTER && key != KEY_BACKSPACE)
            return false;
        close();
        return true;
    }

    // After this event_target() gives null, so nothing more reaches the dropdown.
    void let_go() { dropdown_ = nullptr; }

protected:
    ControlEvents* event_target() const override { return dropdown_; }

private:
    ControlDropdown* dropdown_;
};

ControlDropdown::ControlDropdown(ControlContainer* parent, const std::u16string& name, int kind)
    : ControlPanel(parent, name, kind),
      button_(container(), kind == 2 ? std::u16string() : get_string(u"ButtonKind", u""),
              kind == 2 ? 2 : 1) {
    // The base constructor cannot reach this class's read_properties, so the dropdown's own values
    // are read here, once the button exists.
    read_dropdown_properties();
}

ControlDropdown::~ControlDropdown() {
    if (!popup_)
        return;
    // Letting go comes before closing, so that closing raises no event on a half-destroyed
    // control. If open() is still in its loop, its own reference keeps the popup alive until the
    // loop returns.
    popup_->let_go();
    popup_->close();
    popup_.reset();
}

void ControlDropdown::read_properties() {
    ControlPanel::read_properties();
    read_dropdown_properties();
}

void ControlDropdown::read_dropdown_properties() {
    if (kind_ != 2) {
        dropdown_size_ = get_point(u"DropdownSize", Point{});
        button_width_ = get_scaled_int(u"ButtonWidth", 0);
        dropdown_form_ = get_string(u"DropdownForm", u"");
    }
    apply_rect();
}

Form* ControlDropdown::popup() const {
    return popup_.get();
}

void ControlDropdown::set_rect(Point position, Point size) {
    set_rect_no_layout(position, size);
    if (Control* c = content())
        c->set_rect(position, {size.x - button_width_, size.y});
    button_.set_rect({position.x + size.x - button_width_, position.y}, {button_width_, size.y});
}

// On a form 320 high, a control at y 280, 20 high, with a popup of 100 would reach 400, so the
// popup goes above, at 180. If the top would come out at 0 or less, it stays below even though it
// does not fit.
Point ControlDropdown::popup_position(Point position, int height, Point size, int form_height) {
    if (position.y + height + size.y > form_height && position.y - size.y > 0)
        return {position.x, position.y - size.y};
    return {position.x, position.y + height};
}

Form* ControlDropdown::create_popup(Point position, Point size) {
    popup_ = std::make_shared<DropdownPopup>(*this, position, size);
    return popup_.get();
}

void ControlDropdown::open() {
    if (popup_)
        return;
    // A width of zero in the skin means as wide as the control; the height has no such substitute.
    const Point size{dropdown_size_.x ? dropdown_size_.x : size_.x, dropdown_size_.y};
    const int form_height = form() ? form()->size().y : 0;
    std::weak_ptr<char> alive = life_;
    create_popup(popup_position(position_, size_.y, size, form_height), size);
    // The loop's window lives until the loop is over, whatever happens to this control.
    std::shared_ptr<DropdownPopup> popup = popup_;
    if (!popup || alive.expired())
        return;
    Form::modal_loop(popup.get());
    if (alive.expired())
        return;
    on_dropdown(this);
    if (alive.expired())
        return;
    // Until here popup_ stays set, so a handler of on_dropdown that calls open() again gets no
    // second popup.
    popup_.reset();
}

void ControlDropdown::close() {
    if (popup_)
        popup_->close();
}

bool ControlDropdown::on_clicked(Control* sender, const PenClick&) {
    if (sender != &button_)
        return true;
    // While the loop runs, close() only closes the popup; the rest of open() does the cleaning up.
    if (popup_)
        close();
    else
        open();
    return true;
}

void ControlDropdown::on_focus_gained() {
    invalidate();
}

bool ControlDropdown::on_key_down(KeyCode key) {
    if (ControlPanel::on_key_down(key))
        return true;
    if (key != KEY_ENTER)
        return false;
    button_.click();
    return true;
}

void ControlDropdown::on_visible_changed(bool visible) {
    ControlPanel::on_visible_changed(visible);
    if (!visible)
        close();
}

} // namespace ui

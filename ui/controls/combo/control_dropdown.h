#pragma once
// A panel with a content part on the left and a button on the right that opens a popup form
// under (or over) the control and runs the popup's loop until it closes: by a choice, Esc or
// Enter, a tap outside it, or the control being hidden or deleted meanwhile.
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/control_panel.h"

#include <memory>

namespace ui {

class DropdownPopup;

class ControlDropdown : public ControlPanel {
public:
    ControlDropdown(ControlContainer* parent, const std::u16string& name, int kind);
    // An open popup is closed and let go; its loop returns into nothing of this control.
    ~ControlDropdown() override;

    // Its own button opens or closes the popup; other clicks stop here.
    bool on_clicked(Control* sender, const PenClick& click) override;
    void on_focus_gained() override;
    // Enter, unless the content takes it, clicks the button.
    bool on_key_down(KeyCode key) override;
    // Hidden (a page switch) closes the popup.
    void on_visible_changed(bool visible) override;
    // The content left, the button at the right edge.
    void set_rect(Point position, Point size) override;
    void read_properties() override;

    // The content part, none in a dropdown without one.
    virtual Control* content() { return nullptr; }
    // The popup form at `position` of the control's form, `size` large, owned by the control.
    virtual Form* create_popup(Point position, Point size);

    // Runs the popup until it closes, then raises the dropdown event and deletes the popup.
    void open();
    void close();
    bool is_open() const { return popup_ != nullptr; }
    // Where the popup of `size` goes for a control at `position`, `height` high, on a form
    // `form_height` high: below it, or above it when only there it fits.
    static Point popup_position(Point position, int height, Point size, int form_height);

    ControlButton& button() { return button_; }
    int button_width() const { return button_width_; }
    Point dropdown_size() const { return dropdown_size_; }
    const std::u16string& dropdown_form() const { return dropdown_form_; }
    Form* popup() const;

protected:
    // Expires with the control: what it raises may delete it.
    std::shared_ptr<char> life_ = std::make_shared<char>();

private:
    void read_dropdown_properties();

    int button_width_ = 0;
    std::shared_ptr<DropdownPopup> popup_;
    Point dropdown_size_;
    std::u16string dropdown_form_;
    ControlButton button_;
};

} // namespace ui

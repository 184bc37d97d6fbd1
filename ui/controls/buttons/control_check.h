#pragma once
// The check box: a button that toggles a checked state on every click, shows a second set of
// state pictures and optionally another text while checked, and tells of every change.
#include "ui/controls/buttons/control_button_base.h"

namespace ui {

class ControlCheck : public ControlButtonBase {
public:
    ControlCheck(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlCheck() override;

    // The skin's state is taken as it is, without an event.
    void read_properties() override;
    // Both states show the text.
    void set_text(const std::u16string& text) override;
    // Toggles first, then clicks: the change event comes before the click event.
    void on_click(const PenClick& click) override;
    const StateStyles& styles_to_paint() const override;

    // Nothing when unchanged; else the behaviour, the text of the state, a repaint and the
    // change event.
    virtual void set_checked(bool checked);
    virtual void notify_changed();
    virtual void set_state_text(const std::u16string& text, bool for_checked);

    bool is_checked() const { return checked_; }
    const std::u16string& checked_text() const { return checked_text_; }
    const std::u16string& unchecked_text() const { return unchecked_text_; }
    const StateStyles& checked_styles() const { return checked_styles_; }

private:
    void read_check_properties();
    const std::u16string& state_text() const { return checked_ ? checked_text_ : unchecked_text_; }

    std::u16string unchecked_text_;
    std::u16string checked_text_;
    bool checked_ = false;
    StateStyles checked_styles_;
};

} // namespace ui

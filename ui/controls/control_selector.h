#pragma once
// Picks one text out of a list without opening one: a left arrow, the current item and a right
// arrow on the selector's template form. The arrows step with wrap-around and repeat while held;
// the Left, Right and Enter keys press the three buttons as the pen does.
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_repeat_button.h"
#include "ui/controls/control_panel.h"

#include <string>
#include <vector>

namespace ui {

class ControlSelector : public ControlPanel {
public:
    ControlSelector(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlSelector() override;

    // An arrow steps (telling the change unless it is a repeat), the item button's click is
    // the selector's; other clicks stop here.
    bool on_clicked(Control* sender, const PenClick& click) override;
    // Releases the three buttons, which clicks a pressed one.
    void on_focus_lost(Control* next) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;

    // Brings the index into the items (wrapping) and shows it; call after changing the items.
    void update();
    // A different index is stored, shown and told.
    void set_current_index(int index);
    int current_index() const { return index_; }

    std::vector<std::u16string> items;

    ControlRepeatButton& left_button() { return btn_left_; }
    ControlRepeatButton& right_button() { return btn_right_; }
    ControlButton& item_button() { return btn_item_; }

private:
    // The button a key presses, or none.
    ControlButtonBase* button_for(KeyCode key);
    void step(ControlRepeatButton& arrow, int by);

    ControlRepeatButton btn_left_;
    ControlRepeatButton btn_right_;
    ControlButton btn_item_;
    int index_ = 0;
};

} // namespace ui

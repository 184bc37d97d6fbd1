#pragma once
// The skinned push button: six visual states, a text and optionally the name of the key bound to
// it. The pen, a key (Enter with the focus, or the bound key) or the program presses it; when the
// last press ends it clicks. Its behaviour object decides whether it is painted, whether it may
// take the focus and what a click does besides raising the click event.
#include "ui/controls/buttons/button_action.h"
#include "ui/controls/control.h"
#include "ui/draw/visual_style.h"

#include <memory>
#include <string>

namespace ui {

class ControlButtonImpl;

class ControlButtonBase : public Control {
public:
    ControlButtonBase(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlButtonBase() override;

    // A command named like the button clicks it; any other is dropped.
    bool on_command(const std::u16string& command) override;
    bool binds_key(KeyCode key) override;
    bool wants_focus() override;
    void on_focus_gained() override;
    // Ends a key press without a click.
    void on_focus_lost(Control* next) override;
    void on_visible_changed(bool visible) override;
    void on_enabled_changed(bool enabled) override;
    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    // Only where the picture of the current state is not transparent; never while hidden.
    bool hit_test(Point point) override;
    void on_pen_enter() override;
    void on_pen_leave(Control* next) override;
    void on_pen_move(Point point) override;
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    void read_properties() override;

    virtual void set_text(const std::u16string& text);
    // The behaviour acts, then the click event climbs.
    virtual void on_click(const PenClick& click);
    virtual void on_pressed_changed(bool pressed);
    // The six states painting and the hit test use now.
    virtual const StateStyles& styles_to_paint() const;

    // Clicks at the centre; nothing while disabled.
    void click();
    // The program's press: its release clicks unless another press still holds the button.
    void set_pressed(bool pressed);
    bool is_pressed() const { return pen_pressed_ || key_pressed_ || program_pressed_; }
    // The visual state painting and the hit test use now.
    StateStyle current_state() const;

    const std::u16string& text() const { return text_; }
    ButtonAction action() const { return action_; }
    KeyCode bind_key() const { return bind_key_; }
    ControlButtonImpl* behaviour() const { return behaviour_.get(); }
    const StateStyles& styles() const { return styles_; }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }
    Point bind_size() const { return bind_size_; }
    int horizontal_alignment() const { return h_alignment_; }
    int vertical_alignment() const { return v_alignment_; }

protected:
    // The old behaviour goes before the new one is made, so registrations never overlap.
    template <class Make>
    void replace_behaviour(Make make) {
        behaviour_.reset();
        behaviour_ = make();
    }
    // Six states under `prefix` + each state name, with the fallbacks among them.
    void read_button_states(StateStyles& styles, const std::u16string& prefix);
    void read_button_properties();
    // Expires with the button: the owner may delete it from any event it raises.
    std::weak_ptr<char> life() const { return life_; }

    std::u16string text_;

private:
    // Stores a press flag, repaints and notifies a change of the pressed state; true when the
    // press ended. The notice may delete the button: `life()` tells.
    bool change_press(bool& flag, bool value);

    Point border_min_;
    Point border_max_;
    std::unique_ptr<ControlButtonImpl> behaviour_;
    ButtonAction action_ = ACTION_NOTHING;
    StateStyles styles_;
    KeyCode bind_key_ = KEY_NONE;
    VisualStyle bind_style_;
    Point bind_size_;
    int h_alignment_ = 1;
    int v_alignment_ = 1;
    bool pen_pressed_ = false;
    bool key_pressed_ = false;
    bool program_pressed_ = false;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

} // namespace ui

#pragma once
// The framework's one-line text entry. On Pocket PC the control keeps the text, the caret and the
// selection itself, draws them with the skin's fonts and pictures, scrolls the text sideways,
// takes the pen and keys, copies and pastes through the clipboard and offers a context menu. On
// Smartphone a platform edit window lies over it and does the editing; the control draws its
// frame picture and copies the window's text back on every change. Indexes count UTF-16 units;
// the caret and the selection never stand inside a surrogate pair.
#include "ui/controls/control.h"
#include "ui/controls/control_edit_impl.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class ControlEdit : public Control {
public:
    ControlEdit(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlEdit() override;

    std::u16string text() const { return text_; }
    // Stores a different text; an end of the selection at the old end follows to the new end.
    void set_text(const std::u16string& text);
    // Clamped to the text; nothing when both ends stay.
    void set_selection(int anchor, int caret);
    void delete_selection();
    // Replaces the selection; the caret follows the inserted text.
    void insert(const std::u16string& text);
    void copy();
    void paste();
    // The character boundary nearest to a pen point; 0 before the first paint.
    int index_at(Point point) const;
    void show_context_menu(Point point);

    bool take_native_focus() override;
    void on_focus_gained() override;
    void on_focus_lost(Control* next) override;
    void on_visible_changed(bool visible) override;
    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    bool hit_test(Point point) override;
    void on_pen_enter() override;
    void on_pen_leave(Control* next) override;
    void on_pen_move(Point point) override;
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool flag) override;
    void on_hold_up(Point point, bool flag) override;
    bool on_char(const std::u16string& text) override;
    bool on_key_down(KeyCode key) override;
    void on_timer(int timer_id) override;
    void set_rect(Point position, Point size) override;
    void read_properties() override;
    virtual void notify_text_changed();
    virtual void notify_click(const PenClick& click);

    // The native way stores the window's text without passing it back to the window.
    void store_native_text(const std::u16string& text);

    ControlEditImpl* impl() const { return impl_.get(); }
    int anchor() const { return anchor_; }
    int caret() const { return caret_; }
    int blink_phase() const { return blink_phase_; }
    int blink_period() const { return blink_period_; }
    int scroll_x() const { return scroll_x_; }
    bool dragging() const { return dragging_; }
    Point border_min() const { return border_min_; }
    Point border_max() const { return border_max_; }

private:
    void read_edit_properties();
    bool editing() const { return impl_ && impl_->active; }
    const FontHandle& state_font() const;
    int width_of(int count) const;
    // Whole characters: the boundary before and after index i.
    int previous_index(int i) const;
    int next_index(int i) const;
    int snapped(int i) const;
    bool is_space_at(int i) const;
    int previous_word_start() const;
    void select_word();
    void paint_text(Canvas& canvas, Colour colour);

    std::unique_ptr<ControlEditImpl> impl_;
    PictureRef normal_picture_;
    PictureRef highlighted_picture_;
    PictureRef disabled_picture_;
    PictureRef selection_picture_;
    PictureRef normal_focused_picture_;
    PictureRef highlighted_focused_picture_;
    FontHandle normal_font_;
    FontHandle disabled_font_;
    Colour normal_colour_;
    Colour disabled_colour_;
    Colour selection_colour_;
    Colour selection_focused_colour_;
    Point pen_down_point_;
    std::u16string text_;
    int anchor_ = 0;
    int caret_ = 0;
    int blink_phase_ = 0;
    int blink_period_ = 10;
    int caret_width_ = 1;
    Point border_min_;
    Point border_max_;
    bool dragging_ = false;
    int scroll_x_ = 0;
    std::vector<int> char_right_;
};

} // namespace ui

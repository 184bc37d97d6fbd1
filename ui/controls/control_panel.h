#pragma once
// A control that hosts a container of its own, laid out from a skin form used as a template
// ("FormTemplate"): pages and composite controls are panels. To its container it is one control;
// to its children it is a form: it paints a background and then them, hands them every pen, key,
// character and timer input, carries the focus down and up, and lets their events climb on.
#include "ui/controls/control.h"
#include "ui/controls/control_container.h"

#include <memory>

namespace ui {

class ControlPanel : public Control {
public:
    // Builds the container on the template, anchors its children once and creates the
    // template's automatic children. A template that names no form of this skin leaves a plain
    // group.
    ControlPanel(ControlContainer* parent, const std::u16string& name, int kind);
    ~ControlPanel() override;

    // A child took the focus: so does the panel, and every panel around it.
    bool on_focus_request() override;
    // Where code creates the panel's children.
    ControlContainer* container() override;
    bool take_native_focus() override;
    void on_focus_gained() override;
    void on_focus_lost(Control* next) override;
    void on_visible_changed(bool visible) override;
    bool gestures(Point point) override;
    void on_enabled_changed(bool enabled) override;
    // The background the panel shows in its focus state, the children, then the focus picture.
    void paint(Canvas& canvas, Point area_position, Point area_size) override;
    // Hit over a child, or where the background shown now is not transparent.
    bool hit_test(Point point) override;
    void on_pen_move(Point point) override;
    void on_pen_leave(Control* next) override;
    void on_pen_down(Point point, bool double_tap) override;
    void on_pen_up(Point point, bool double_tap) override;
    void on_hold_down(Point point, bool flag) override;
    void on_hold_up(Point point, bool flag) override;
    void on_button1_down(Point point, bool flag) override;
    void on_button1_up(Point point, bool flag) override;
    void on_drag(Point point, bool flag) override;
    bool on_char(const std::u16string& text) override;
    bool on_key_down(KeyCode key) override;
    bool on_key_up(KeyCode key) override;
    // The panel's own timer, then its children's.
    void on_timer_message(int timer_id) override;
    // Re-anchors the children to the new rectangle.
    void set_rect(Point position, Point size) override;
    // The design size, grown to what the anchored children need.
    Point layout_size() override;
    void read_properties() override;
    ControlContainer* panel_container() override;

    // Moves and sizes the panel and its container but leaves the children where they are.
    void set_rect_no_layout(Point position, Point size);

    const PictureRef& background() const { return background_; }
    const PictureRef& background_focus() const { return background_focus_; }

private:
    // The "FormTemplate" text when it names a form of the skin, else empty.
    std::u16string read_template();
    void read_backgrounds();
    // What paint shows now.
    const PictureRef& shown_background() const;

    ControlContainer inner_;
    PictureRef background_;
    PictureRef background_focus_;
    // Expires with the panel: a child's timer may end the page it is on.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

} // namespace ui

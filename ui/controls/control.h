#pragma once
// The base of every skinned control. A control lives in one container (a form or a panel's),
// reads its common look and layout from the skin through the container's Properties, keeps its
// rectangle in form client coordinates and draws on the form's canvas; it has no window.
//
// Skin node by kind: 0 reads the control node `name` below the container's form template, 1 the
// global element `element_name`, 2 has no node (code sets everything).
//
// The container lays a control out while the control's base part is being built, when a
// subclass's set_rect cannot run yet: a subclass whose set_rect does more than store the
// rectangle calls apply_rect at the end of its constructor.
#include "ui/controls/control_events.h"
#include "ui/draw/canvas.h"
#include "ui/draw/colour.h"
#include "ui/draw/cursor.h"
#include "ui/draw/font_handle.h"
#include "ui/draw/picture_ref.h"
#include "ui/draw/point.h"
#include "ui/skin/key_code.h"

#include <string>

namespace ui {

class ControlContainer;
class Form;
class Properties;

class Control : public ControlEvents {
public:
    // Reads the common properties and joins the container, which lays the control out.
    Control(ControlContainer* parent, const std::u16string& name, int kind);
    // Leaves the container.
    ~Control() override;

    // ---- virtual operations after the events ----
    // The base ignores focus requests: only panels carry them on.
    bool on_focus_request() override;
    virtual ControlContainer* container();
    virtual bool binds_key(KeyCode key);
    virtual void set_z_order(int z_order);
    virtual void set_want_focus(bool want);
    virtual bool wants_focus();
    // A control with a native window gives it the platform focus and answers true.
    virtual bool take_native_focus();
    virtual void on_focus_gained();
    virtual void on_focus_lost(Control* next);
    virtual void on_visible_changed(bool visible);
    virtual void set_gestures(bool want);
    virtual bool gestures(Point point);
    virtual void on_enabled_changed(bool enabled);
    // Draws the focus picture over the control while it has the focus.
    virtual void paint(Canvas& canvas, Point area_position, Point area_size);
    virtual Cursor cursor();
    // Left and top edges belong to the control, right and bottom ones do not.
    virtual bool hit_test(Point point);
    virtual void on_pen_enter();
    virtual void on_pen_move(Point point);
    virtual void on_pen_leave(Control* next);
    virtual void on_pen_down(Point point, bool double_tap); // pen button 0, the tap
    virtual void on_pen_up(Point point, bool double_tap);
    virtual void on_hold_down(Point point, bool flag); // pen button 2, tap-and-hold
    virtual void on_hold_up(Point point, bool flag);
    virtual void on_button1_down(Point point, bool flag); // pen button 1, no producer
    virtual void on_button1_up(Point point, bool flag);
    virtual void on_drag(Point point, bool flag);
    virtual bool on_char(const std::u16string& text);
    virtual bool on_key_down(KeyCode key);
    virtual bool on_key_up(KeyCode key);
    virtual void on_timer(int timer_id);
    // Every control hears every timer of its form; only the owner of the id gets on_timer.
    virtual void on_timer_message(int timer_id);
    virtual void set_rect(Point position, Point size);
    virtual Point layout_size();
    virtual void read_properties();
    virtual ControlContainer* panel_container();

    // ---- the form, the skin and texts ----
    Form* form() const;
    Properties* properties() const;
    Colour get_color(const std::u16string& property, Colour fallback) const;
    std::u16string get_string(const std::u16string& property,
                              const std::u16string& fallback) const; // translated
    int get_scaled_int(const std::u16string& property, int fallback) const;
    int get_int(const std::u16string& property, int fallback) const;
    Point get_point(const std::u16string& property, Point fallback) const; // scaled
    Cursor get_cursor(const std::u16string& property, Cursor fallback) const;
    PictureRef get_picture(const std::u16string& property, const PictureRef& fallback) const;
    FontHandle get_font(const std::u16string& property, const FontHandle& fallback) const;
    std::u16string translate(const std::u16string& key) const; // the key when missing
    std::u16string translate(const std::u16string& key, const std::u16string& fallback) const;

    // ---- state ----
    bool is_visible() const; // own flag and the container's
    bool is_enabled() const; // own flag and the container's
    bool has_focus() const;
    bool is_hovered() const;
    // Becomes the container's focused child, then every enclosing panel follows.
    void take_focus();
    void set_visible(bool visible);
    void set_enabled(bool enabled);
    // The container's visibility or enabled state changed.
    void refresh_visible();
    void refresh_enabled();
    void invalidate();
    // Replaces the skin's rectangle and lays out every child of the container again.
    void set_layout_rect(Point design_position, Point design_size);
    // Calls set_rect with the current rectangle, for a subclass whose set_rect derives more.
    void apply_rect();
    // One repeating timer per control: a new one replaces the running one.
    void set_timer(double seconds);
    void kill_timer();
    // 1 Shift, 2 Ctrl, 3 Alt.
    bool is_modifier_down(int modifier) const;
    // A skin that sets a property only code may set is reported, in the log at once and in a
    // box once the message loop runs again; the value is ignored.
    void check_unsupported_int(const std::u16string& property);
    void check_unsupported_string(const std::u16string& property);
    void read_common_properties();

    // ---- fields ----
    int kind() const { return kind_; }
    ControlContainer* parent() const { return parent_; }
    const std::u16string& name() const { return name_; }
    const std::u16string& element_name() const { return element_name_; }
    Cursor hover_cursor() const { return hover_cursor_; }
    int z_order() const { return z_order_; }
    bool visible() const { return visible_; }
    bool enabled() const { return enabled_; }
    int anchor_x() const { return anchor_x_; }
    int anchor_y() const { return anchor_y_; }
    Point position() const { return position_; }
    Point size() const { return size_; }
    Point design_position() const { return design_position_; }
    Point design_size() const { return design_size_; }
    const PictureRef& focus_picture() const { return focus_picture_; }
    int timer_id() const { return timer_id_; }
    int tab_order() const { return tab_order_; }
    bool want_gestures() const { return want_gestures_; }

    void set_tab_order(int tab_order) { tab_order_ = tab_order; }
    void set_anchors(int anchor_x, int anchor_y) {
        anchor_x_ = anchor_x;
        anchor_y_ = anchor_y;
    }

protected:
    ControlEvents* event_target() const override;

    int kind_;
    ControlContainer* parent_; // none once the container has gone
    std::u16string name_;
    std::u16string element_name_;
    Cursor hover_cursor_;
    int z_order_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool want_focus_ = true;
    int anchor_x_ = 0;
    int anchor_y_ = 0;
    Point position_;
    Point size_;
    Point design_position_;
    Point design_size_;
    PictureRef focus_picture_;
    int timer_id_ = 0;
    int tab_order_ = 0;
    bool want_gestures_ = false;

private:
    friend class ControlContainer;
    // The node of the lookup: (form kind, element) by the control's kind.
    const std::u16string& lookup_kind() const;
    const std::u16string& lookup_element() const;
    void report_unsupported(const std::u16string& property, const char16_t* type);
};

} // namespace ui

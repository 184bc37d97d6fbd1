#pragma once
// The children of one skin form template and the switchboard between a window and them: z-order,
// keyboard focus, the child under the pen and the one holding it, routing of pen, keys,
// characters, timers and painting, focus moves by key, anchor layout, the automatic children, and
// the children's events on their way to the owner. A Form is one; a panel embeds one.
//
// Children are not owned, except the automatic ones. A child still in the container when it goes
// is left without a container, so its own destructor does not reach back.
#include "ui/controls/control_events.h"
#include "ui/draw/canvas.h"
#include "ui/draw/point.h"
#include "ui/skin/key_code.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;
class Form;
class PictureRef;
class Properties;

class ControlContainer : public ControlEvents {
public:
    // A panel's container: `form` shows the children, `owner` (the panel) hears their events.
    // Kind 1 keeps the name as element name and has no template; kind 2 reads no skin.
    ControlContainer(Form* form, Properties* properties, const std::u16string& name, int kind,
                     ControlEvents* owner);
    // Deletes the automatic children, the last created first, and lets go of the others.
    ~ControlContainer() override;

    // ---- virtual operations after the events ----
    virtual void set_focused_child(Control* child);
    virtual bool has_focus(const Control* child) const;
    virtual void set_active(bool active);
    virtual void paint(Canvas& canvas, Point area_position, Point area_size);
    // Stores the rectangle and lays every child out by its anchors.
    virtual void on_size(Point position, Point size);
    virtual void reload_from_skin();
    // Hover, or the holder's pen moves.
    virtual void on_mouse_move(Point point);
    virtual void on_pen_leave();
    // A press goes to the topmost visible child under the pen, which holds the pen until the last
    // button is released; a press on a disabled child is swallowed. The last release also ends
    // the hover: a touch screen sends no moves once the stylus has left it.
    virtual void on_pen_down(Point point, bool double_tap);
    virtual void on_pen_up(Point point, bool double_tap);
    virtual void on_hold_down(Point point, bool flag);
    virtual void on_hold_up(Point point, bool flag);
    virtual void on_button1_down(Point point, bool flag);
    virtual void on_button1_up(Point point, bool flag);
    virtual void on_drag(Point point, bool flag);
    virtual bool on_char(const std::u16string& text);
    virtual bool on_key_down(KeyCode key);
    virtual bool on_key_up(KeyCode key);
    virtual void on_timer_message(int timer_id);

    // ---- children ----
    // Inserted below older children of the same z-order, then laid out.
    void add_child(Control* child);
    // Forgets the child as focused, hovered and captured child and kills its timer.
    void remove_child(Control* child);
    void relayout();
    // Stores the rectangle and leaves the children where they are, for a composite that places
    // its parts itself.
    void place(Point position, Point size);
    void sort_by_z_order();
    // The automatic children the skin's template lists.
    void create_auto_children();
    // Forward or backward through the children that may take the focus, in tab order; a panel's
    // container answers false at its end so that the enclosing one moves on, a form wraps.
    bool move_focus(bool forward);

    void set_template_name(const std::u16string& name) { template_name_ = name; }
    int get_form_int(const std::u16string& property, int fallback) const;
    Point get_form_point(const std::u16string& property, Point fallback) const;
    PictureRef get_form_picture(const std::u16string& property, const PictureRef& fallback) const;

    void set_visible(bool visible);
    // Disabling ends the hover and any pen hold: the holder gets the releases of all buttons.
    void set_enabled(bool enabled);
    // The design size grown so that children anchored on both sides reach their layout size.
    Point minimum_size();
    bool child_wanting_gestures(Point point);
    bool child_hit(Point point);
    bool focused_take_native_focus();
    static Point divide_point(Point point, double divisor);

    // ---- fields ----
    Point size() const { return size_; }
    int kind() const { return kind_; }
    Properties* properties() const { return properties_; }
    const std::u16string& template_name() const { return template_name_; }
    const std::u16string& element_name() const { return element_name_; }
    Point design_size() const { return design_size_; }
    Point position() const { return position_; }
    Point pen_point() const { return pen_point_; }
    bool is_visible() const { return visible_; }
    bool is_enabled() const { return enabled_; }
    ControlEvents* owner() const { return owner_; }
    Form* form() const;
    const std::vector<Control*>& children() const { return children_; }
    Control* focused() const { return focused_; }
    bool is_active() const { return active_; }
    Control* hovered() const { return hovered_; }
    Control* captured() const { return captured_; }
    bool is_held(int pen_button) const { return held_[std::size_t(pen_button)]; }
    // Whether this container is its form's own rather than a panel's.
    bool is_form() const { return own_form_; }

protected:
    // A form's own container (kind 0, template `name`): the form is the object itself, `owner`
    // hears what the form does not handle (none for a top-level form).
    ControlContainer(Properties* properties, const std::u16string& name, ControlEvents* owner);

    ControlEvents* event_target() const override;
    // What the destructor does, for a form that must let its children go while its window
    // still exists.
    void let_go_of_children();

private:
    void read_size();
    void lay_out(Control* child);
    void set_hovered(Control* child);
    void pen_down(int button, Point point, bool flag);
    void pen_up(int button, Point point, bool flag);
    Control* child_at(Point point) const;
    bool has_child(const Control* child) const;
    void delete_auto_children();
    void stop_timer(Control* child);

    Point size_;
    int kind_;
    Properties* properties_;
    std::u16string template_name_;
    std::u16string element_name_;
    Point design_size_;
    Point position_;
    Point pen_point_;
    bool visible_ = true;
    bool enabled_ = true;
    ControlEvents* owner_;
    Form* form_; // none for a form's own container
    bool own_form_ = false;
    bool dying_ = false;
    std::vector<Control*> children_;
    std::vector<Control*> auto_children_;
    Control* focused_ = nullptr;
    bool active_ = false;
    Control* hovered_ = nullptr;
    Control* captured_ = nullptr;
    std::array<bool, 3> held_{};
    // Expires with the container: loops that call children check it, since a child's handler may
    // delete the container (a page switch).
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

} // namespace ui

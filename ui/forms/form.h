#pragma once
// The framework's skinned window. A form is the container of the controls of the skin's form
// node for its name; its FormImpl is the platform window that turns messages into the form's
// operations. Forms place themselves by the skin's start-position modes, run their own modal
// loop, are listed process-wide, and re-read themselves when the skin or language changes.
#include "platform/window_types.h"
#include "ui/controls/control_container.h"
#include "ui/draw/picture_ref.h"
#include "ui/menus/form_menu.h"
#include "ui/skin/skin_listener.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;
class FormImpl;
class MenuManager;

class Form : public ControlContainer, public SkinListener {
public:
    // Builds a new visible top-level window (owned by the parent form's), then the controls.
    Form(Form* parent, Properties* properties, const std::u16string& name, ControlEvents* owner);
    // The same on a window the caller built.
    Form(Form* parent, std::unique_ptr<FormImpl> impl, Properties* properties,
         const std::u16string& name, ControlEvents* owner);
    ~Form() override;

    // ---- the form's own virtual operations ----
    void reload_from_skin() override;
    virtual void on_activated() {}
    virtual void on_deactivated() {}
    // Places the window by the start-position modes.
    virtual void relayout();
    virtual bool can_close() { return true; }
    // A text handed over by another program; the base brings the window to the front.
    virtual void on_copy_data(const std::u16string& text);
    // A picture that cannot be loaded while the form runs.
    virtual void on_picture_failed_to_load(const PictureRef& picture);
    // Adds the rectangle to what the window repaints.
    virtual void invalidate(Point position, Point size);

    // ---- operations ----
    void read_properties();
    // Runs the form until it closes.
    static void do_modal(Form* form);
    static void modal_loop(Form* form);

    Point size() const { return ControlContainer::size(); }
    Point position() const; // screen
    bool is_visible() const;
    void show(bool visible);
    void minimize();
    void close();
    // A box with an OK button owned by the form's window (none without a form).
    static void message_box(Form* form, const std::u16string& caption, const std::u16string& text);
    // A repeating window timer; ids are shared by every form of the process, the first is 1.
    int set_timer(double seconds);
    void kill_timer(int timer_id);
    void reset_back_buffer();
    // 1 Shift, 2 Ctrl, 3 Alt; false for anything else.
    bool is_modifier_down(int which) const;
    void register_menu_main(Control* control);
    void unregister_menu_main(Control* control);
    void menu_changed();
    void show_sip(bool up);
    // A popup menu open over the form closes: what it was opened for has gone.
    void close_popups();
    // The skin's "Fullscreen" value of the form node: the form covers the whole screen.
    bool is_fullscreen();

    // ---- fields ----
    HWND window() const;
    FormImpl& impl() const { return *impl_; }
    FormMenu& menu() { return menu_; }
    MenuManager& menu_manager() const;
    bool is_modal() const { return modal_; }
    Form* parent_form() const { return parent_; }
    Control* menu_main() const { return menu_main_; }
    const PictureRef& background() const { return background_; }
    int start_position() const { return start_position_; }
    int start_position_x() const { return start_position_x_; }
    int start_position_y() const { return start_position_y_; }

private:
    void construct();

    std::unique_ptr<FormImpl> impl_;
    FormMenu menu_;
    bool modal_ = false;
    Form* parent_;
    Control* menu_main_ = nullptr;
    PictureRef background_;
    int start_position_ = 0;
    int start_position_x_ = 0;
    int start_position_y_ = 0;
    bool dying_ = false;
};

// Every living form, in creation order.
const std::vector<Form*>& form_list();
// The form whose modal loop runs innermost, or none.
Form* active_form();

} // namespace ui

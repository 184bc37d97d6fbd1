#pragma once
// The platform window behind a form: it creates and owns the window, hooks its procedure and
// turns every message into an operation of the form; it paints through a back buffer (or
// directly, with the "Flicker" setting), holds the pen for the three pen buttons, takes texts
// handed over by WM_COPYDATA, keeps the buttons the title bar's OK button clicks, and owns the
// form's menu manager.
#include "platform/gdi.h"
#include "platform/window.h"
#include "ui/draw/point.h"
#include "ui/skin/window_hook.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;
class ControlButtonBase;
class Form;
class MenuManager;
class Properties;

class FormImpl : public WindowHook {
public:
    // Larger hand-over texts are refused.
    static constexpr std::size_t kMaxCopyDataBytes = 64 * 1024;

    // A new window over the parent form's (none: top-level without owner).
    FormImpl(Form* parent, Properties* properties, const std::u16string& form_name, bool popup,
             bool visible);
    FormImpl(HWND parent, Properties* properties, const std::u16string& form_name, bool popup,
             bool visible);
    // No window is created: the hook goes onto the given one.
    FormImpl(HWND existing, bool popup);
    ~FormImpl() override;

    // A new visible, non-popup window for the form, linked to it.
    static std::unique_ptr<FormImpl> create_for_form(Form* form, Form* parent,
                                                     Properties* properties,
                                                     const std::u16string& form_name);

    // Messages that arrive before a form is linked pass on untouched.
    void link(Form* form) { form_ = form; }
    Form* form() const { return form_; }

    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

    // The title bar's OK button shows while one is registered and clicks the first visible,
    // enabled one.
    void register_button_ok(ControlButtonBase* button);
    void unregister_button_ok(ControlButtonBase* button);
    void set_focus_if_activated();
    // Shows and activates the window; a disabled one hands this to the window that runs over it.
    void bring_to_front();
    void pen_down(Point point, int button, bool double_tap);
    void pen_up(Point point, int button);

    // The pending invalid rectangle grows by the given one and the window repaints it.
    void invalidate(Point position, Point size);
    // The back buffer goes and the whole form is pending.
    void reset_back_buffer(Point form_size);

    MenuManager& menu_manager() const { return *menu_manager_; }
    bool is_popup() const { return popup_; }
    bool flicker() const { return flicker_; }
    Point pending_origin() const { return pending_origin_; }
    Point pending_size() const { return pending_size_; }
    const std::vector<std::u16string>& received_texts() const { return received_texts_; }
    const std::vector<ControlButtonBase*>& ok_buttons() const { return ok_buttons_; }

private:
    void create_window(HWND parent, Properties* properties, const std::u16string& form_name,
                       bool visible);
    void paint();
    void paint_buffered(HDC dc, const RECT& client);
    void paint_direct(HDC dc, const RECT& client);
    void on_copy_data(const COPYDATASTRUCT* data);
    void on_pending_string();
    void on_close();
    void on_capture_changed(LPARAM new_capture);
    void on_ime_composition(LPARAM lparam);
    void on_ok_command();
    void on_setting_change(WPARAM wparam);
    void on_activate(WPARAM wparam, bool& pass_on);
    // Whether the message is followed by a menu rebuild.
    static bool rebuilds_menu_after(UINT message);

    std::unique_ptr<MenuManager> menu_manager_;
    std::vector<std::u16string> received_texts_;
    std::vector<ControlButtonBase*> ok_buttons_;
    std::array<bool, 3> pen_down_{};
    std::array<bool, 3> double_tap_{};
    Point last_pen_point_{-1, -1};
    bool flicker_ = false;
    bool popup_ = false;
    Point pending_origin_;
    Point pending_size_;
    HBITMAP back_buffer_ = nullptr;
    Form* form_ = nullptr;
    bool own_window_ = false;
    // Expires with the object: a message handler may delete the form and this with it.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

// The framework's window class for skinned windows.
const std::u16string& form_window_class();

} // namespace ui

#pragma once
// The Today item's skinned form: the main program's button, its running and magic-word state and
// two switches, drawn inside the Today screen's child window. Taps change nothing themselves: each
// starts the launcher with a command word, and the next refresh shows what the program published.
#include "platform/today.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/control_check.h"
#include "ui/controls/control_frame.h"
#include "ui/forms/form.h"
#include "ui/forms/form_impl.h"

#include <memory>

#include <optional>

namespace today {

// The form's window procedure: the Today screen's messages on top of the framework's.
class FormTodayImpl : public ui::FormImpl {
public:
    explicit FormTodayImpl(HWND window);
    ~FormTodayImpl() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

private:
    LRESULT query_refresh(TODAYLISTITEM* item);

    bool shell_seen_ready_ = false;
};

// Paints the Today screen's background below the form's own background and controls.
class TodayFormBase : public ui::Form {
public:
    TodayFormBase(std::unique_ptr<FormTodayImpl> impl, ui::Properties* properties);
    void paint(ui::Canvas& canvas, ui::Point area_position, ui::Point area_size) override;
};

class TodayForm : public TodayFormBase {
public:
    TodayForm(std::unique_ptr<FormTodayImpl> impl, ui::Properties* properties);
    ~TodayForm() override;

    bool on_clicked(ui::Control* sender, const ui::PenClick& click) override;
    bool on_key_down(ui::KeyCode key) override;
    void on_timer_message(int timer_id) override;
    // The window is gone: no timer runs on it any more.
    void on_window_destroyed();

    // The running probe (every tenth refresh), then the state refresh, as the timer runs them.
    void probe_running();
    void refresh_state();

    bool main_running() const { return main_running_; }

private:
    // The program's settings the item shows; `recording` stays unset while the value is missing.
    struct Settings {
        bool magic_enabled = false;
        bool user_wants_magic = true;
        bool tags_exist = false;
        std::optional<bool> recording;
        friend bool operator==(const Settings&, const Settings&) = default;
    };
    // From the program's settings key, open; a null key reads nothing.
    static Settings read_settings(HKEY product_key);

    void start_launcher(const std::u16string& parameters);
    ui::Colour today_text_color() const;

    ui::ControlButton btn_program_;
    ui::ControlCheck chk_magic_;
    ui::ControlCheck chk_recognize_;
    ui::ControlFrame frm_program_;
    ui::ControlFrame frm_magic_;
    bool main_running_ = false;
    bool recording_shown_ = false;
    bool magic_shown_ = false;
    std::optional<Settings> settings_; // as last read under the settings lock
    int fast_timer_ = 0;
    int refreshes_since_probe_ = 0;
};

} // namespace today

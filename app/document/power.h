#pragma once
// Small device services of the Document: the display's power (the "display" system command
// toggles it), the idle timer that keeps the device awake while the program listens, whether the
// device runs on battery, and phone calls through the platform's phone library.
#include "foundation/stopwatch.h"
#include "ui/skin/window_hook.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Form;
}

// Display power for one form. This base is the Smartphone's: it changes nothing and reports
// the display on.
class PowerManager {
public:
    PowerManager() = default;
    virtual ~PowerManager() = default;
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    virtual void set_display(bool on) {}
    virtual bool is_display_on() { return true; }
};

// Pocket PC: switches the display through the driver's power escapes, switches it back on at a
// key or a tap on the form's window, and off after `interval` seconds without either while that
// window is in front (0.0, the start value, means never). Without a form it only switches.
class PowerManagerImpl : public PowerManager, public ui::WindowHook {
public:
    explicit PowerManagerImpl(ui::Form* form);
    ~PowerManagerImpl() override;

    void set_display(bool on) override;
    bool is_display_on() override;
    LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) override;

    double interval() const { return interval_; }
    void set_interval(double seconds) { interval_ = seconds; }
    // The form timer of the once-a-second check; 0 without a form.
    int timer_id() const { return timer_id_; }

private:
    LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);

    ui::Form* form_;
    int timer_id_ = 0;
    double interval_ = 0.0;
    os::Stopwatch inactivity_;
};

// A plain PowerManager on Smartphone, else a PowerManagerImpl watching the form.
std::unique_ptr<PowerManager> create_power_manager(ui::Form* form);

// Tells the device the user is active (nothing on Smartphone).
void reset_idle_timer();
// True unless the external power line is known to be online; a failed reading counts as battery.
bool on_battery();
// Places a call through "phone.dll" bound by name; false when the library or its "PhoneMakeCall"
// is missing or the call was refused.
bool make_phone_call(const std::u16string& number);

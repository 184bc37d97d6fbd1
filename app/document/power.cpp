/*
 * Controls display power through driver escapes and wraps a few device calls: idle timer, power
 * source and phone dialling. PowerManagerImpl hooks the form's window, so key presses, taps and
 * its own timer ticks all arrive in on_message. Input switches the display on and restarts the
 * inactivity stopwatch; a tick compares that stopwatch with the interval and may switch the
 * display off. Drivers without the escapes are left alone and reported as on.
 */
#include "app/document/power.h"

#include "foundation/dynamic_library.h"
#include "foundation/log.h"
#include "ui/forms/form.h"
#include "ui/skin/platform_kind.h"

#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/phone.h"
#include "platform/power.h"
#include "platform/window.h"

namespace {

constexpr double kCheckSeconds = 1.0;

// Whether the driver offers SETPOWERMANAGEMENT.
bool escapes_supported(HDC dc) {
    const DWORD escape = SETPOWERMANAGEMENT;
    return ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0,
                     nullptr) > 0;
}

} // namespace

// The form must outlive this object, because the destructor still kills the timer and detaches
// through it.
PowerManagerImpl::PowerManagerImpl(ui::Form* form) : form_(form) {
    inactivity_.restart();
    if (form_) {
        attach(form_->window());
        timer_id_ = form_->set_timer(kCheckSeconds);
    }
}

PowerManagerImpl::~PowerManagerImpl() {
    if (form_) {
        form_->kill_timer(timer_id_);
        detach();
    }
}

void PowerManagerImpl::set_display(bool on) {
    is_display_on();
    HDC dc = GetDC(nullptr);
    if (!dc)
        return;
    if (escapes_supported(dc)) {
        VIDEO_POWER_MANAGEMENT block{sizeof(VIDEO_POWER_MANAGEMENT), 1,
                                     ULONG(on ? VideoPowerOn : VideoPowerOff)};
        ExtEscape(dc, SETPOWERMANAGEMENT, sizeof block, reinterpret_cast<LPCSTR>(&block), 0,
                  nullptr);
        if (on)
            inactivity_.restart();
    }
    ReleaseDC(nullptr, dc);
}

bool PowerManagerImpl::is_display_on() {
    HDC dc = GetDC(nullptr);
    if (!dc)
        return true;
    // Stays true when the driver lacks the escapes or the query fails, so an unknown state counts
    // as on.
    bool on = true;
    if (escapes_supported(dc)) {
        VIDEO_POWER_MANAGEMENT block{sizeof(VIDEO_POWER_MANAGEMENT), 1, 0};
        if (ExtEscape(dc, GETPOWERMANAGEMENT, 0, nullptr, sizeof block,
                      reinterpret_cast<LPSTR>(&block)) > 0)
            on = block.PowerState == VideoPowerOn;
    }
    ReleaseDC(nullptr, dc);
    return on;
}

LRESULT PowerManagerImpl::window_proc(UINT message, WPARAM wparam, LPARAM lparam, bool& pass_on) {
    pass_on = true;
    return on_message(message, wparam, lparam);
}

LRESULT PowerManagerImpl::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    // The stopwatch is restarted here as well as in set_display, which skips it when the driver
    // lacks the escapes.
    if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN) {
        os::log_stream() << "PowerManagerImpl interesting message\n";
        set_display(true);
        inactivity_.restart();
    } else if (message == WM_TIMER && timer_id_ && wparam == WPARAM(timer_id_)) {
        // With an interval of 30, the display goes off at the first tick after more than 30
        // seconds, so up to about a second late. The is_display_on test keeps later ticks from
        // sending the off request again.
        if (GetForegroundWindow() == form_->window() && is_display_on() && interval_ != 0.0 &&
            inactivity_.elapsed() > interval_) {
            os::log_stream() << "PowerManagerImpl time.elapsed() > interval\n";
            set_display(false);
        }
    }
    return 0;
}

std::unique_ptr<PowerManager> create_power_manager(ui::Form* form) {
    if (ui::is_smartphone())
        return std::make_unique<PowerManager>();
    return std::make_unique<PowerManagerImpl>(form);
}

void reset_idle_timer() {
    if (!ui::is_smartphone())
        SystemIdleTimerReset();
}

bool on_battery() {
    // Zeroed first, so a failed reading leaves a line status that differs from AC_LINE_ONLINE. An
    // unknown status also counts as battery.
    SYSTEM_POWER_STATUS_EX2 status{};
    GetSystemPowerStatusEx2(&status, sizeof status, TRUE);
    return status.ACLineStatus != AC_LINE_ONLINE;
}

bool make_phone_call(const std::u16string& number) {
    PHONEMAKECALLINFO info{};
    info.cbSize = sizeof info;
    info.dwFlags = PMCF_DEFAULT;
    info.pszDestAddress = number.c_str();
    // Declared at function level so that the library object outlives the call made through its
    // export.
    os::DynamicLibrary phone;
    if (!phone.load(u"phone.dll"))
        return false;
    // Through the generic function type: the export is bound by name, its type is the library's.
    auto call = reinterpret_cast<PFN_PhoneMakeCall>(
        reinterpret_cast<void (*)()>(GetProcAddressW(phone.handle(), u"PhoneMakeCall")));
    if (!call)
        return false;
    return call(&info) == 0;
}

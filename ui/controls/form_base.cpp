#include "ui/controls/form_base.h"

#include "platform/keys.h"
#include "platform/message.h"

namespace ui {

namespace {
// Shared by every form, so an id names one timer in the process; UI thread only.
int next_timer_id = 1;
} // namespace

FormBase::FormBase(Properties* properties, const std::u16string& name, ControlEvents* owner)
    : ControlContainer(properties, name, owner) {}

int FormBase::set_timer(double seconds) {
    int id = next_timer_id++;
    double ms = seconds * 1000.0;
    // The window engine clamps the interval; a skin's or caller's odd value must not overflow.
    UINT interval = ms <= 0.0 ? 0u : ms >= 2147483647.0 ? 0x7FFFFFFFu : UINT(ms);
    SetTimer(window(), UINT_PTR(id), interval, nullptr);
    return id;
}

void FormBase::kill_timer(int timer_id) {
    if (timer_id != 0)
        KillTimer(window(), UINT_PTR(timer_id));
}

bool FormBase::is_modifier_down(int which) const {
    int key = which == 1 ? VK_SHIFT : which == 2 ? VK_CONTROL : which == 3 ? VK_MENU : 0;
    return key != 0 && (GetKeyState(key) & 0x8000) != 0;
}

} // namespace ui

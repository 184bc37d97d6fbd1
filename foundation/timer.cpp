#include "foundation/timer.h"

#include "foundation/active_scheduler_impl.h"
#include "foundation/log.h"

#include "platform/kernel.h"

namespace os {
namespace {

CActiveSchedulerImpl& scheduler_impl() {
    CActiveScheduler* scheduler = CActiveScheduler::current();
    if (!scheduler)
        gluck(u"Timer", u"No active scheduler");
    return scheduler->impl();
}

// Milliseconds, rounded to the nearest; at most the longest interval a timer takes.
DWORD interval_ms(double seconds) {
    if (!(seconds > 0))
        return 0;
    if (seconds >= kLongestTimerSeconds)
        return 0x7FFFFFFF;
    return static_cast<DWORD>(seconds * 1000 + 0.5);
}

} // namespace

// ---- TimerActive ----

TimerActive::~TimerActive() {
    if (CActiveScheduler* scheduler = CActiveScheduler::current())
        scheduler->impl().remove_timer(this);
}

void TimerActive::start(double seconds) {
    if (is_active())
        cancel();
    due_ = GetTickCount() + interval_ms(seconds);
    set_active();
    scheduler_impl().add_timer(this);
}

void TimerActive::RunL() {
    if (TimerListener* listener = owner_.listener())
        listener->on_timer(owner_);
}

void TimerActive::DoCancel() {
    // Due now: the check notifies it at once, so the cancel finds it ready.
    due_ = GetTickCount();
    scheduler_impl().check_timers();
}

// ---- Timer ----

Timer::Timer(TimerListener* listener)
    : active_(std::make_unique<TimerActive>(*this)), listener_(listener) {}

Timer::~Timer() {
    active_->cancel();
}

void Timer::start(double seconds) {
    active_->start(seconds);
}

void Timer::cancel() {
    active_->cancel();
}

bool Timer::is_active() const {
    return active_->is_active();
}

} // namespace os

#pragma once
// The scheduler's state: the ready list, the started timers and the hidden window that carries
// both kinds of wake-up (WM_USER+5 for ready objects, WM_TIMER id 1 for the timers).
#include "foundation/active.h"
#include "foundation/critical_section.h"

#include <deque>
#include <list>

namespace os {

class TimerActive;

class CActiveSchedulerImpl {
public:
    static constexpr UINT kReadyMessage = WM_USER + 5;
    static constexpr UINT_PTR kTimerId = 1;

    CActiveSchedulerImpl(CActiveScheduler& owner, HINSTANCE instance,
                         const std::u16string& window_class_name);
    ~CActiveSchedulerImpl();

    // Appends a started timer and re-arms the window timer.
    void add_timer(TimerActive* timer);
    void remove_timer(TimerActive* timer);
    // Notifies the due timers and arms the window timer for the nearest of the others.
    void check_timers();

    CActiveScheduler& owner;
    CriticalSection lock; // guards the two lists
    std::atomic<int> active_counter{0};
    std::deque<CActive*> ready;
    std::list<TimerActive*> timers;
    HWND window = nullptr;
    // The hidden window's class, given up with the window: a plug-in library that made it may be
    // unloaded, and a class left behind would point into its code.
    std::u16string class_name;
    HINSTANCE instance = nullptr;
};

} // namespace os

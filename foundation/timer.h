#pragma once
// Timers on the UI thread: all of them share one window timer of the scheduler's hidden window,
// armed for the nearest due time, and expire through the active-object path.
#include "foundation/active.h"

namespace os {

class Timer;

class TimerListener {
public:
    virtual void on_timer(Timer& timer) = 0;
    virtual ~TimerListener() = default;
};

// The active object behind a Timer.
class TimerActive : public CActive {
public:
    explicit TimerActive(Timer& owner) : owner_(owner) {}
    ~TimerActive() override;
    void start(double seconds);
    DWORD due() const { return due_; }
    void RunL() override;
    void DoCancel() override;

private:
    Timer& owner_;
    DWORD due_ = 0; // GetTickCount value
};

// The longest interval a timer takes; longer ones are shortened to it.
inline constexpr double kLongestTimerSeconds = 0x7FFFFFFF / 1000.0;

class Timer {
public:
    explicit Timer(TimerListener* listener);
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts or restarts: on_timer follows once, `seconds` from now (rounded to the millisecond;
    // zero or less: in the next pass of the message loop, never inside start).
    void start(double seconds);
    // No on_timer follows.
    void cancel();
    // From start until on_timer is called or the timer is cancelled.
    bool is_active() const;
    TimerListener* listener() const { return listener_; }

private:
    std::unique_ptr<TimerActive> active_;
    TimerListener* listener_;
};

} // namespace os

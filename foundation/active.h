#pragma once
// Active objects: completions run on the UI thread. An owner marks its object active, starts the
// work, and whatever thread finishes the work calls notify(); the scheduler then runs the object's
// RunL on the UI thread, from the message loop of its hidden window.
#include "platform/window.h"

#include <atomic>
#include <memory>
#include <string>

namespace os {

class CActiveScheduler;
class CActiveSchedulerImpl;

class CActive {
public:
    CActive();
    // Destroying an object that is still active is fatal.
    virtual ~CActive();
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;

    // The completion, on the UI thread.
    virtual void RunL() = 0;
    // Must make the pending completion arrive soon (notify, on any thread).
    virtual void DoCancel() = 0;

    bool is_active() const { return active_.load(); }
    int id() const { return id_; }
    // UI thread.
    void set_active();
    // Any thread.
    void notify();
    // UI thread: when active, cancels the pending completion; RunL will not run for it.
    void cancel();

private:
    friend class CActiveScheduler;
    friend class CActiveSchedulerImpl;
    std::atomic<bool> active_{false};
    const int id_;
    bool ready_ = false; // in the ready list; guarded by the scheduler's lock
};

// Runs the ready active objects on the thread that made it. The first scheduler made in a
// process is the process's scheduler, the one CActive uses.
class CActiveScheduler {
public:
    // Creates the hidden window, class and title "CActive" + the program's window class name.
    CActiveScheduler(HINSTANCE instance, const std::u16string& window_class_name);
    // Fatal while objects are still active.
    virtual ~CActiveScheduler();
    CActiveScheduler(const CActiveScheduler&) = delete;
    CActiveScheduler& operator=(const CActiveScheduler&) = delete;

    // The process's scheduler, or null.
    static CActiveScheduler* current();

    void set_active(CActive& object);
    // The one call meant for other threads. An object already waiting to run is not queued
    // again.
    void notify(CActive& object);
    // Runs the ready objects, including those they make ready while they run.
    void process_actives();
    void cancel(CActive& object);

    CActiveSchedulerImpl& impl() { return *impl_; }
    HWND window() const;

private:
    std::unique_ptr<CActiveSchedulerImpl> impl_;
};

} // namespace os

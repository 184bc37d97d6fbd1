#pragma once
// Worker threads. Every worker of the system is a Thread subclass whose run() polls
// termination_requested().
#include "platform/kernel.h"

#include <atomic>

namespace os {

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False while a thread of this object still runs.
    bool start();
    void request_termination();
    bool termination_requested() const;
    // True once the thread has ended (at once when none runs); false on time-out. -1 = infinite.
    bool wait_termination(int milliseconds);
    // Levels -2 (lowest) .. 2 (highest); others are clamped.
    bool set_priority(int level);
    void resume();
    void suspend();
    DWORD id() const { return id_; }

protected:
    virtual void run() = 0;

private:
    static DWORD thread_proc(LPVOID self);
    void release_handle();

    // Only the owner's side (start, wait_termination, the destructor) releases the handle, so it
    // is released exactly once and never while a wait on it may still begin.
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
    std::atomic<bool> termination_{false};
};

void sleep_seconds(double seconds);
LONG atomic_increment(LONG volatile* counter);
LONG atomic_decrement(LONG volatile* counter);

} // namespace os

#pragma once
// The kernel object of a thread: signalled when the thread has ended.
#include "handle_table.h"

#include <memory>

namespace platform {

class ThreadObject : public Waitable {
public:
    explicit ThreadObject(DWORD id) : id(id) {}
    bool signalled(DWORD) const override { return finished; }
    DWORD acquire(DWORD) override { return 0; }

    const DWORD id;
    // Guarded by wait_mutex().
    bool finished = false;
    DWORD exit_code = 259; // STILL_ACTIVE
    DWORD suspend_count = 0;
    int priority = 3; // THREAD_PRIORITY_NORMAL
};

// The object of the calling thread, made on first use for threads the platform did not start.
std::shared_ptr<ThreadObject> current_thread_object();

// Called when a thread ends: other subsystems drop what the thread owned.
using ThreadExitHook = void (*)(DWORD thread_id);
void add_thread_exit_hook(ThreadExitHook hook);

} // namespace platform

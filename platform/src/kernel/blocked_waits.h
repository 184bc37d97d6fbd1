#pragma once
// The threads blocked in a wait on kernel objects. A window thread blocked there does nothing
// until another thread or program acts, so the window engine counts it as idle.
#include "platform/types.h"

namespace platform {

// Marks the calling thread as blocked for the scope's life; takes the wait lock itself.
class BlockedInWait {
public:
    explicit BlockedInWait(bool blocks);
    ~BlockedInWait();
    BlockedInWait(const BlockedInWait&) = delete;
    BlockedInWait& operator=(const BlockedInWait&) = delete;

private:
    DWORD thread_ = 0;
};

// Whether `thread` is blocked in a wait; called with the wait lock held.
bool blocked_in_wait_locked(DWORD thread);

} // namespace platform

#pragma once
// A started program: signalled when it ends, with its exit code.
#include "../kernel/handle_table.h"

#include <sys/types.h>

namespace platform {

class ProcessObject : public Waitable {
public:
    explicit ProcessObject(pid_t pid) : pid(pid) {}
    bool signalled(DWORD) const override { return finished; }
    DWORD acquire(DWORD) override { return 0; }
    const pid_t pid;
    // Guarded by wait_mutex().
    bool finished = false;
    DWORD exit_code = 259; // STILL_ACTIVE
};

} // namespace platform

#pragma once
// A descriptor from outside the process that a thread's message waits watch besides its queue:
// a device whose notices go to that thread hands over what it has from inside the thread's own
// wait, so the thread wakes once for a notice, not once more for a thread of the device's.
#include "platform/types.h"

#include <memory>

namespace platform::window {

class QueueSource {
public:
    virtual ~QueueSource() = default;
    virtual int descriptor() const = 0;
    // Called on the waiting thread, without the window lock, when the descriptor is readable,
    // hung up or in error. Takes what is there without blocking; it may post to any queue.
    virtual void pump() = 0;
};

// False when `thread` has no message queue. A source stays until removed or its thread ends.
bool add_queue_source(DWORD thread, std::shared_ptr<QueueSource> source);
// Once it returns no new wait watches the source; a pump already under way may still run.
void remove_queue_source(DWORD thread, const QueueSource* source);

} // namespace platform::window

#pragma once
// The process's table of kernel object handles. A handle is (generation << 20 | slot + 1), below
// 2^31, so a closed handle whose slot was reused fails cleanly.
#include "platform/types.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// An object that waits can be made on in this process. Its state is guarded by wait_mutex().
class Waitable : public KernelObject {
public:
    virtual bool signalled(DWORD thread_id) const = 0;
    // Takes the signal for the waiting thread (auto-reset events, mutexes); returns the wait
    // result.
    virtual DWORD acquire(DWORD thread_id) = 0;
};

// An object whose waits are decided elsewhere (the device's named objects).
class ExternalWaitable : public KernelObject {
public:
    virtual DWORD wait(DWORD milliseconds) = 0;
};

HANDLE insert_handle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookup_handle(HANDLE handle);
template <class T>
std::shared_ptr<T> lookup_as(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookup_handle(handle));
}
// Removes the handle; the object ends with its last reference.
bool close_handle(HANDLE handle);

// One lock and one condition for every local wait: objects change state under the lock and call
// notify_waiters(); waiters re-check their objects.
std::mutex& wait_mutex();
void notify_waiters_locked();
void notify_waiters();
std::condition_variable& wait_condition();
// A waiter with a condition of its own (a thread waiting for its messages, which only what
// concerns it wakes) is woken by every notify_waiters() as well while it is added. With the lock.
// A waiter that polls descriptors gives an eventfd as well, which each notify writes.
void add_waiter_condition_locked(std::condition_variable& condition, int wake_fd = -1);
void remove_waiter_condition_locked(std::condition_variable& condition);
// Adds one to an eventfd, which wakes a poll of it.
void signal_wake_descriptor(int wake_fd);

} // namespace platform

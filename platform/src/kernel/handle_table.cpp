/*
 * Keeps the process's table of kernel handles, and the lock, condition and waiter list that waits
 * share. The table and the waits have separate locks. Lookups return shared pointers, so an object
 * in use outlives the closing of its handle. Functions ending in _locked expect the caller to hold
 * the wait mutex; notify_waiters takes it itself, so calling it with the mutex held would
 * deadlock.
 */
#include "handle_table.h"

#include "handle_slots.h"

#include "platform/errors.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct Table {
    std::mutex lock;
    // Twenty slot bits and eleven generation bits make 31. The first slot's first handle is
    // 0x100001; once closed and reused, the slot gives 0x200001.
    HandleSlots<KernelObject, 20, 11> slots; // handles stay below 2^31
};

Table& table() {
    static Table* t = new Table; // outlives every static destructor that might close a handle
    return *t;
}

// Kernel handles are below 2^31.
bool in_range(HANDLE handle) {
    // The slot lookup ignores bits above the generation, so without this test 0x80100001 would be
    // taken for 0x100001.
    return reinterpret_cast<std::uintptr_t>(handle) < (std::uintptr_t(1) << 31);
}

} // namespace

HANDLE insert_handle(std::shared_ptr<KernelObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::uintptr_t value = t.slots.insert(std::move(object));
    if (value == 0)
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookup_handle(HANDLE handle) {
    if (!in_range(handle))
        return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto* object = t.slots.find(reinterpret_cast<std::uintptr_t>(handle));
    return object ? *object : nullptr;
}

bool close_handle(HANDLE handle) {
    if (!in_range(handle))
        return false;
    std::shared_ptr<KernelObject> released;
    {
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        released = t.slots.remove(reinterpret_cast<std::uintptr_t>(handle));
    }
    // The object may end here, outside the table's lock.
    return released != nullptr;
}

std::mutex& wait_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& wait_condition() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

namespace {

struct Waiter {
    std::condition_variable* condition;
    int wake_fd;
};

std::vector<Waiter>& waiter_conditions() {
    static auto* list = new std::vector<Waiter>;
    return *list;
}

} // namespace

// Stores only the address of the condition, so the waiter must remove it, under the same mutex,
// before the condition is destroyed.
void add_waiter_condition_locked(std::condition_variable& condition, int wake_fd) {
    waiter_conditions().push_back(Waiter{&condition, wake_fd});
}

void remove_waiter_condition_locked(std::condition_variable& condition) {
    auto& list = waiter_conditions();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Waiter& w) { return w.condition == &condition; });
    if (it != list.end())
        list.erase(it);
}

void signal_wake_descriptor(int wake_fd) {
    const std::uint64_t one = 1;
    // Only a counter at its limit refuses, and that wakes the poll as well.
    while (::write(wake_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void notify_waiters_locked() {
    // Wakes the shared condition and also each registered waiter, which may sleep on its own
    // condition or poll a descriptor. A negative descriptor means there is none to signal.
    wait_condition().notify_all();
    for (const Waiter& waiter : waiter_conditions()) {
        waiter.condition->notify_all();
        if (waiter.wake_fd >= 0)
            signal_wake_descriptor(waiter.wake_fd);
    }
}

void notify_waiters() {
    std::lock_guard<std::mutex> guard(wait_mutex());
    notify_waiters_locked();
}

} // namespace platform

// Critical sections, local events and mutexes, and waits on local objects.
#include "blocked_waits.h"
#include "clock.h"
#include "handle_table.h"
#include "named_objects.h"
#include "thread_object.h"

#include "platform/kernel.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Null selects the device client's provider. The table is neither copied nor owned here, so it
// must stay alive while it is set or a call through it may still be running.
std::atomic<const NamedObjectProvider*> g_provider{nullptr};

// An unnamed event. `manual` is fixed at creation and needs no lock; `state` changes under
// wait_mutex().
class EventObject : public Waitable {
public:
    EventObject(bool manual, bool state) : manual(manual), state(state) {}
    bool signalled(DWORD) const override { return state; }
    // An auto-reset event clears itself under the same hold of the lock that saw it signalled, so
    // one set releases one waiter. A manual-reset event stays set until EVENT_RESET.
    DWORD acquire(DWORD) override {
        if (!manual)
            state = false;
        return WAIT_OBJECT_0;
    }
    const bool manual;
    bool state;
};

// An unnamed mutex: owned by one thread, recursive, abandoned when its owner ends.
class MutexObject : public Waitable {
public:
    // The owner sees its own mutex as signalled, so a nested wait succeeds instead of blocking the
    // thread on itself.
    bool signalled(DWORD thread_id) const override { return owner == 0 || owner == thread_id; }
    // Overwrites the owner unchecked, so signalled() must have held for this thread under the same
    // lock. Two waits by one thread bring the count to 2 and need two releases. Abandonment is
    // reported once, to the next thread that takes the mutex, which owns it all the same.
    DWORD acquire(DWORD thread_id) override {
        owner = thread_id;
        ++count;
        if (abandoned) {
            abandoned = false;
            return WAIT_ABANDONED;
        }
        return WAIT_OBJECT_0;
    }
    // 0 means unowned; thread ids are handed out from 0x100 upwards.
    DWORD owner = 0;
    DWORD count = 0;
    bool abandoned = false;
};

// Allocated once and not deleted, so a thread that ends while the process is exiting can still use
// it after static destructors have run. The list below is kept the same way.
std::mutex& mutexes_lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
// Guarded by mutexes_lock(). The references are weak, so the list does not keep a closed mutex
// alive; expired entries stay until the next abandon_mutexes_of().
std::vector<std::weak_ptr<MutexObject>>& live_mutexes() {
    static auto* v = new std::vector<std::weak_ptr<MutexObject>>;
    return *v;
}

// Runs on the ending thread as its exit hook and frees what it still owns, however high the count.
// It takes mutexes_lock() before wait_mutex(); code that needs both must keep that order to avoid
// a deadlock.
void abandon_mutexes_of(DWORD thread_id) {
    std::lock_guard<std::mutex> list_guard(mutexes_lock());
    std::lock_guard<std::mutex> guard(wait_mutex());
    auto& list = live_mutexes();
    for (auto it = list.begin(); it != list.end();) {
        auto m = it->lock();
        if (!m) {
            it = list.erase(it);
            continue;
        }
        if (m->owner == thread_id) {
            m->owner = 0;
            m->count = 0;
            m->abandoned = true;
        }
        ++it;
    }
    // One wake after the whole list is done; waiters cannot look before the lock is released
    // anyway.
    notify_waiters_locked();
}

// What a critical section's `impl` points to: allocated by InitializeCriticalSection(), freed by
// DeleteCriticalSection(). Recursive, so the owning thread may enter again and must leave as
// often.
struct RecursiveLock {
    std::recursive_mutex mutex;
};

// Waits until `ready` holds or the time-out passes, on the platform clock. Called with the lock.
template <class Ready>
bool wait_until(std::unique_lock<std::mutex>& lock, DWORD milliseconds, Ready ready) {
    const std::uint64_t deadline = now_ms() + milliseconds;
    for (;;) {
        // Tested before any time check, so a time-out of 0 is a plain poll and a signal that
        // arrives along with the deadline still counts. `ready` may take signals, so it is not
        // called again once it has returned true.
        if (ready())
            return true;
        if (milliseconds == 0)
            return false;
        // Under the test clock real time says nothing about the deadline, so the wait is untimed
        // and the deadline is checked after each wake. A waiter therefore sees a moved clock only
        // once wait_condition() is notified.
        if (milliseconds == INFINITE || test_clock_active()) {
            if (milliseconds != INFINITE && now_ms() >= deadline)
                return false;
            wait_condition().wait(lock);
            continue;
        }
        std::uint64_t now = now_ms();
        if (now >= deadline)
            return false;
        // The condition is shared, so unrelated changes wake this wait too. The rest is worked out
        // from the fixed deadline: of 100 ms, a wake after 30 leaves 70, not a fresh 100.
        wait_condition().wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
}

} // namespace

void set_named_object_provider(const NamedObjectProvider* provider) {
    g_provider.store(provider);
}

const NamedObjectProvider* named_object_provider() {
    const NamedObjectProvider* provider = g_provider.load();
    return provider ? provider : &device_named_objects();
}

// Registered once so that local mutexes are abandoned by ending threads.
static const bool g_mutex_hook = (add_thread_exit_hook(abandon_mutexes_of), true);

} // namespace platform

using namespace platform;

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->impl = new RecursiveLock;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    delete static_cast<RecursiveLock*>(section->impl);
    section->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<RecursiveLock*>(section->impl)->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return static_cast<RecursiveLock*>(section->impl)->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<RecursiveLock*>(section->impl)->mutex.unlock();
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name) {
    // An empty name counts as no name and makes a local event.
    if (name && *name)
        return named_object_provider()->create_event(manual_reset, initial_state, name);
    SetLastError(ERROR_SUCCESS);
    return insert_handle(std::make_shared<EventObject>(manual_reset != 0, initial_state != 0));
}

namespace {

// Opens an existing named object through the provider's `open` (null when it has none).
HANDLE open_existing(HANDLE (*const NamedObjectProvider::*open)(LPCWSTR), LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read once, so the null check and the call use the same table even if another provider is set
    // in between.
    const NamedObjectProvider* provider = named_object_provider();
    if (!(provider->*open)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE object = (provider->*open)(name);
    // On failure the last error is left as the provider's call left it.
    if (object)
        SetLastError(ERROR_SUCCESS);
    return object;
}

} // namespace

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    return open_existing(&NamedObjectProvider::open_event, name);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    return open_existing(&NamedObjectProvider::open_mutex, name);
}

// Local events are tried first, then the device's named ones. A handle of another kind, such as a
// mutex made here, is refused as invalid.
BOOL EventModify(HANDLE event, DWORD function) {
    auto object = lookup_as<EventObject>(event);
    if (!object) {
        if (auto named = lookup_as<ExternalWaitable>(event))
            return named_object_provider()->event_modify(*named, function);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    switch (function) {
    case EVENT_SET:
        object->state = true;
        // Wakes every waiter. For an auto-reset event the first to get the lock takes the signal;
        // the others find it clear and wait on.
        notify_waiters_locked();
        return TRUE;
    case EVENT_RESET:
        object->state = false;
        return TRUE;
    case EVENT_PULSE:
        // Local waits re-check state after waking, so a pulse could release nobody; the system
        // does not pulse local events, and a call that cannot keep its promise is refused.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL SetEvent(HANDLE event) {
    return EventModify(event, EVENT_SET);
}
BOOL ResetEvent(HANDLE event) {
    return EventModify(event, EVENT_RESET);
}
BOOL PulseEvent(HANDLE event) {
    return EventModify(event, EVENT_PULSE);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name) {
    if (name && *name)
        return named_object_provider()->create_mutex(initial_owner, name);
    auto object = std::make_shared<MutexObject>();
    if (initial_owner) {
        // No lock is needed yet: no other thread can reach the object before it is listed and has
        // a handle.
        object->owner = GetCurrentThreadId();
        object->count = 1;
    }
    {
        // Listed before the handle exists, so any thread that gets the mutex through a handle will
        // have it abandoned when it ends.
        std::lock_guard<std::mutex> guard(mutexes_lock());
        live_mutexes().push_back(object);
    }
    SetLastError(ERROR_SUCCESS);
    return insert_handle(object);
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = lookup_as<MutexObject>(mutex);
    if (!object) {
        if (auto named = lookup_as<ExternalWaitable>(mutex))
            return named_object_provider()->release_mutex(*named);
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(wait_mutex());
    if (object->owner != self || object->count == 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Only the last release frees it: from a count of 2 the first call leaves 1, the owner stays
    // and nobody is woken.
    if (--object->count == 0) {
        object->owner = 0;
        notify_waiters_locked();
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (!close_handle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                             DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive if another thread closes a handle during the wait.
    std::vector<std::shared_ptr<Waitable>> objects;
    std::vector<std::shared_ptr<ExternalWaitable>> named;
    for (DWORD i = 0; i < count; ++i) {
        // The current thread's pseudo handle is swapped for its real object rather than looked up
        // in the table.
        std::shared_ptr<KernelObject> object =
            handles[i] == GetCurrentThread() ? current_thread_object() : lookup_handle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (auto external = std::dynamic_pointer_cast<ExternalWaitable>(object)) {
            named.push_back(std::move(external));
            continue;
        }
        auto waitable = std::dynamic_pointer_cast<Waitable>(object);
        if (!waitable) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(waitable));
    }
    // A window thread blocked here counts as idle while it waits.
    const BlockedInWait blocked(milliseconds != 0);
    if (!named.empty()) {
        // Named objects are decided by the device; a set mixing them with local ones cannot be.
        if (named.size() != count) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        // Plain pointers for the provider's interface; `named` holds the references until the call
        // returns.
        std::vector<ExternalWaitable*> raw;
        for (auto& n : named)
            raw.push_back(n.get());
        return named_object_provider()->wait_many(count, raw.data(), wait_all, milliseconds);
    }
    const DWORD self = GetCurrentThreadId();
    // Stays in place when wait_until() gives up, which is why its return value is not needed.
    DWORD result = WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lock(wait_mutex());
    wait_until(lock, milliseconds, [&] {
        // All or nothing: no signal is taken until every object is signalled, so a waiter short of
        // one object does not withhold the others. Both passes run under one hold of the lock, so
        // nothing changes between them.
        if (wait_all) {
            for (auto& o : objects)
                if (!o->signalled(self))
                    return false;
            bool abandoned = false;
            for (auto& o : objects)
                abandoned |= o->acquire(self) == WAIT_ABANDONED;
            result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            return true;
        }
        // The lowest signalled index wins and only its signal is taken. If objects 1 and 2 are
        // both set, the result is WAIT_OBJECT_0 + 1 and object 2 keeps its signal for a later
        // wait.
        for (DWORD i = 0; i < objects.size(); ++i) {
            if (objects[i]->signalled(self)) {
                DWORD r = objects[i]->acquire(self);
                result = (r == WAIT_ABANDONED ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
                return true;
            }
        }
        return false;
    });
    return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // With a single object, waiting for all and for any give the same result.
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> lock(wait_mutex());
    // A condition that never holds leaves only the deadline, so sleeping follows the platform
    // clock, the test clock included. INFINITE never returns.
    wait_until(lock, milliseconds, [] { return false; });
}

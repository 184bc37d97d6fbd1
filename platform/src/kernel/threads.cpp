/*
 * Runs handheld threads as detached pthreads, each tied to a ThreadObject that handles and waits
 * refer to. CreateThread() passes the object to thread_entry() in a StartBlock, and the new thread
 * stores it in its thread-local t_self. When the thread ends, t_self's destructor runs the exit
 * hooks and then marks the object finished, which wakes waiters. A thread started elsewhere gets
 * its object when it first asks for it. The changing fields of the object are guarded by
 * wait_mutex() once other threads can see it.
 */
#include "clock.h"
#include "thread_object.h"

#include "platform/kernel.h"

#include <atomic>
#include <pthread.h>
#include <vector>

namespace platform {
namespace {

// Shared by created threads and those first seen in current_thread_object(). It starts above 0,
// which local mutexes use for "no owner".
std::atomic<DWORD> g_next_thread_id{0x100};

// Owned by the thread itself; marks the object finished when the thread ends, whichever way.
struct ThreadSelf {
    std::shared_ptr<ThreadObject> object;
    ~ThreadSelf();
};

thread_local ThreadSelf t_self;

// Made on first use, because other files register hooks during static initialisation, possibly
// before this file's globals are set up. Not deleted, so threads that end late can still use it.
std::mutex& hooks_mutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<ThreadExitHook>& hooks() {
    static auto* h = new std::vector<ThreadExitHook>;
    return *h;
}

ThreadSelf::~ThreadSelf() {
    // A thread that never asked for its object has no id, so it can own nothing the hooks would
    // drop.
    if (!object)
        return;
    std::vector<ThreadExitHook> copy;
    {
        // Copied so that the hooks run without this lock; a hook may then take other locks or add
        // a hook.
        std::lock_guard<std::mutex> guard(hooks_mutex());
        copy = hooks();
    }
    // Hooks come before `finished`, so whoever is woken by this thread's end finds its mutexes
    // already abandoned. They also run before wait_mutex() is taken, since a hook may lock it
    // itself.
    for (ThreadExitHook hook : copy)
        hook(object->id);
    std::lock_guard<std::mutex> guard(wait_mutex());
    object->finished = true;
    notify_waiters_locked();
}

struct StartBlock {
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

// Sleeps on the shared condition, so ResumeThread() must notify when the count reaches 0. A resume
// that came earlier is not lost, as the count is tested first.
void wait_while_suspended(ThreadObject& object) {
    std::unique_lock<std::mutex> lock(wait_mutex());
    wait_condition().wait(lock, [&] { return object.suspend_count == 0; });
}

void* thread_entry(void* raw) {
    // Takes ownership of the block from CreateThread().
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(raw));
    // Set before any user code runs, so GetCurrentThreadId() returns the id CreateThread()
    // reported instead of making a second object.
    t_self.object = block->object;
    wait_while_suspended(*block->object);
    DWORD code = block->start(block->parameter);
    std::lock_guard<std::mutex> guard(wait_mutex());
    // Stored before t_self's destructor sets `finished`, so a waiter that sees the end also sees
    // the code. The guard is released on return, before that destructor locks wait_mutex() again.
    block->object->exit_code = code;
    return nullptr;
}

std::shared_ptr<ThreadObject> thread_from_handle(HANDLE handle) {
    if (handle == GetCurrentThread())
        return current_thread_object();
    return lookup_as<ThreadObject>(handle);
}

} // namespace

std::shared_ptr<ThreadObject> current_thread_object() {
    if (!t_self.object)
        t_self.object = std::make_shared<ThreadObject>(g_next_thread_id.fetch_add(1));
    return t_self.object;
}

void add_thread_exit_hook(ThreadExitHook hook) {
    std::lock_guard<std::mutex> guard(hooks_mutex());
    hooks().push_back(hook);
}

} // namespace platform

using namespace platform;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(g_next_thread_id.fetch_add(1));
    object->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
    // Inserted before the thread starts, so a full table fails the call with no thread to stop.
    HANDLE handle = insert_handle(object);
    if (!handle)
        return nullptr;
    auto* block = new StartBlock{object, start, parameter};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads; their end is seen through `finished` instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A smaller request, 0 included, gets the default stack size.
    if (stack_size >= 65536)
        pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_entry, block);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // The thread never started, so the block still belongs to this call.
        delete block;
        close_handle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (thread_id)
        *thread_id = object->id;
    return handle;
}

HANDLE GetCurrentThread() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

DWORD GetCurrentThreadId() {
    return current_thread_object()->id;
}

DWORD SuspendThread(HANDLE thread) {
    auto object = thread_from_handle(thread);
    // A thread can suspend only itself; any other valid thread is refused as unsupported.
    if (!object || object != current_thread_object()) {
        SetLastError(object ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    DWORD previous;
    {
        std::lock_guard<std::mutex> guard(wait_mutex());
        previous = object->suspend_count++;
    }
    // Blocks until another thread resumes this one, so the previous count is returned only after
    // that. The lock above is released first because this takes it again.
    wait_while_suspended(*object);
    return previous;
}

DWORD ResumeThread(HANDLE thread) {
    auto object = thread_from_handle(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    DWORD previous = object->suspend_count;
    // A count of 0 stays 0. Only the step from 1 to 0 wakes the thread.
    if (previous > 0 && --object->suspend_count == 0)
        notify_waiters_locked();
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    auto object = thread_from_handle(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Levels rise from TIME_CRITICAL to IDLE, so a lower number is more urgent.
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Linux gives unprivileged threads no real-time classes; the level is kept for the caller.
    std::lock_guard<std::mutex> guard(wait_mutex());
    object->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = thread_from_handle(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    return object->priority;
}

// Reports STILL_ACTIVE until the thread has fully ended, even if ExitThread() has already stored a
// code.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
    auto object = thread_from_handle(thread);
    if (!object || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(wait_mutex());
    *exit_code = object->finished ? object->exit_code : STILL_ACTIVE;
    return TRUE;
}

void ExitThread(DWORD exit_code) {
    auto object = current_thread_object();
    {
        // Scoped so that the lock is free before pthread_exit(), which runs t_self's destructor on
        // this thread, and that locks it again.
        std::lock_guard<std::mutex> guard(wait_mutex());
        object->exit_code = exit_code;
    }
    pthread_exit(nullptr);
}

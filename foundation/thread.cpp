/*
 * Runs a subclass's run() on its own Windows thread with COM initialised, and lets the owner start
 * it, ask it to stop and wait for its end. Stopping is cooperative: request_termination only sets
 * a flag that run() has to poll. Once the thread has ended, the same object can be started again.
 */
#include "foundation/thread.h"

#include "foundation/log.h"

#include "platform/com.h"

namespace os {

namespace {
constexpr int kPriorities[5] = {THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                                THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                                THREAD_PRIORITY_HIGHEST};
}

Thread::Thread() = default;

Thread::~Thread() {
    // Closing the handle does not end the thread, so the owner must have waited for run() to
    // finish before destroying the object.
    release_handle();
}

void Thread::release_handle() {
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

DWORD Thread::thread_proc(LPVOID self) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<Thread*>(self)->run();
    CoUninitialize();
    return 0;
}

bool Thread::start() {
    // A thread that ended by itself leaves its handle for the owner to release here.
    if (handle_ && WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0)
        release_handle();
    // A handle still held here belongs to a running thread.
    if (handle_)
        return false;
    // Cleared before the thread exists; a request left from an earlier run would otherwise stop
    // the new one at once.
    termination_.store(false);
    DWORD id = 0;
    // Created suspended so that handle and id are set before the body can use them.
    handle_ = CreateThread(nullptr, 0, &Thread::thread_proc, this, CREATE_SUSPENDED, &id);
    id_ = handle_ ? id : 0;
    if (handle_)
        ResumeThread(handle_);
    return handle_ != nullptr;
}

void Thread::request_termination() {
    termination_.store(true);
}

bool Thread::termination_requested() const {
    return termination_.load();
}

bool Thread::wait_termination(int milliseconds) {
    if (!handle_)
        return true;
    // -1 converts to 0xFFFFFFFF, which is INFINITE; 0 only polls.
    DWORD result = WaitForSingleObject(handle_, DWORD(milliseconds));
    if (result == WAIT_TIMEOUT)
        return false;
    release_handle();
    return true;
}

bool Thread::set_priority(int level) {
    // Shifts the level to a table index: -2 becomes 0, and 5 becomes 7 and is clamped to 4.
    int index = level + 2;
    index = index < 0 ? 0 : (index > 4 ? 4 : index);
    return handle_ && SetThreadPriority(handle_, kPriorities[index]) != 0;
}

void Thread::resume() {
    // The result is the previous suspend count, or -1 on failure. Suspensions add up, so each
    // needs its own resume.
    DWORD result = ResumeThread(handle_);
    log_stream() << "Thread::resume() result=" << int(result) << "\n";
}

void Thread::suspend() {
    DWORD result = SuspendThread(handle_);
    log_stream() << "Thread::suspend() result=" << int(result) << "\n";
}

void sleep_seconds(double seconds) {
    // Truncated toward zero; out-of-range values are clamped instead of overflowing.
    double ms = seconds * 1000;
    // Less than a millisecond, a negative value or NaN fails the first test and becomes Sleep(0).
    Sleep(ms >= 1 ? (ms < 2147483647.0 ? DWORD(int(ms)) : 2147483647u) : 0);
}

LONG atomic_increment(LONG volatile* counter) {
    return InterlockedIncrement(counter);
}
LONG atomic_decrement(LONG volatile* counter) {
    return InterlockedDecrement(counter);
}

} // namespace os

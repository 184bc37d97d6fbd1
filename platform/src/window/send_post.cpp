// Sending and posting messages, and engine work handed to another thread.
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>
#include <chrono>

namespace platform::window {
namespace {

// Carries messages to window procedures and into thread queues. A send to a window of the calling
// thread calls its procedure directly; for another thread's window a shared record goes on that
// thread's sent list and the sender waits until it is marked done; a handle the engine does not
// know goes to the server. Posts append to the posted list and return without waiting. Tasks
// travel on the same sent list as messages, so the two run in the order they were queued. The
// engine mutex guards the queues and records, and is let go while a procedure or task runs.
MSG make_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return MSG{hwnd, message, wparam, lparam, GetTickCount(), engine().cursor};
}

bool post_locked(Queue& queue, const MSG& message) {
    if (!queue.alive)
        return false;
    queue.posted.push_back(message);
    wake_queue_locked(queue);
    return true;
}

// Posts to another thread's queue and wakes that thread after letting go of the lock: woken
// while the poster still held it, the thread would at once block on the lock again (two more
// switches per post, one of them preempting the poster).
bool post_and_wake(Lock& lock, const QueuePtr& queue, const MSG& message) {
    if (!queue->alive)
        return false;
    queue->posted.push_back(message);
    lock.unlock();
    wake_queue(*queue);
    return true;
}

// Runs one sent message or task; the lock is held on entry and on return.
void run_sent(Lock& lock, const SentPtr& sent) {
    // Set while the lock is still held, so that a sender whose time runs out can tell a call in
    // progress from one still waiting in the list.
    sent->started = true;
    // The procedure or task may send, post or move windows, all of which take this lock, so it
    // runs without it.
    lock.unlock();
    LRESULT result = 0;
    if (sent->task)
        sent->task();
    else
        result = call_procedure(sent->hwnd, sent->message, sent->wparam, sent->lparam);
    lock.lock();
    sent->result = result;
    sent->done = true;
    // The sender sleeps in send_message and tests done each time it wakes.
    wake_locked();
}

std::vector<HWND> broadcast_targets() {
    std::vector<HWND> list = server().top_levels();
    return list;
}

} // namespace

// True when something ran. The record leaves the list before it runs, so a nested call made from
// inside the procedure takes the next record, not the same one again. The lock is dropped
// meanwhile, so callers must look again at anything they read before.
bool handle_one_sent_locked(Lock& lock) {
    Queue* queue = engine().own_queue_if_any();
    if (!queue || queue->sent.empty())
        return false;
    SentPtr sent = queue->sent.front();
    queue->sent.pop_front();
    run_sent(lock, sent);
    return true;
}

void post_task_locked(Queue& queue, std::function<void()> task) {
    if (!queue.alive)
        return;
    auto sent = std::make_shared<SentMessage>();
    sent->task = std::move(task);
    queue.sent.push_back(std::move(sent));
    wake_queue_locked(queue);
}

// A task for a thread that has no queue, or whose queue is no longer alive, is dropped without any
// report.
void post_task(DWORD thread, std::function<void()> task) {
    Lock lock(engine_mutex());
    if (QueuePtr queue = engine().queue_of(thread))
        post_task_locked(*queue, std::move(task));
}

// On the calling thread the task has finished by the time this returns; on another it may run much
// later, so it should capture values and not references to locals.
void run_on_thread(DWORD thread, std::function<void()> task) {
    if (thread == GetCurrentThreadId()) {
        task();
        return;
    }
    post_task(thread, std::move(task));
}

bool send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                  UINT timeout_ms, LRESULT* result) {
    if (result)
        *result = 0;
    if (hwnd == HWND_BROADCAST) {
        // Each target gets the full timeout in turn: with 3 windows that do not answer and 500 ms,
        // the call can take about 1500 ms. Results and failures of single targets are dropped.
        for (HWND target : broadcast_targets())
            send_message(target, message, wparam, lparam, flags, timeout_ms, nullptr);
        return true;
    }
    Lock lock(engine_mutex());
    Engine& e = engine();
    WindowPtr window = e.find(hwnd);
    if (!window) {
        lock.unlock();
        if (!hwnd) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Another process's window: the server says why a send failed.
        return server().send(hwnd, message, wparam, lparam, flags, timeout_ms, result);
    }
    // A direct call: neither the flags nor the timeout has any effect here.
    if (window->thread == GetCurrentThreadId()) {
        WNDPROC proc = window->proc;
        lock.unlock();
        LRESULT r = proc ? proc(hwnd, message, wparam, lparam) : 0;
        if (result)
            *result = r;
        return true;
    }
    QueuePtr target = e.queue_of(window->thread);
    if (!target || !target->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    e.own_queue(); // from now on this thread can be sent to while it waits
    // Shared ownership lets a sender give up and return while the target thread still runs the
    // call and writes its result into the record.
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wparam = wparam;
    sent->lparam = lparam;
    target->sent.push_back(sent);
    wake_locked();

    const bool timed = timeout_ms != INFINITE;
    // At 10000 ms with a timeout of 500 the deadline is 10500. For INFINITE the value is not used.
    const std::uint64_t deadline = now_ms() + (timed ? timeout_ms : 0);
    for (;;) {
        if (sent->done) {
            if (sent->failed) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
            if (result)
                *result = sent->result;
            return true;
        }
        // Serving its own sent messages while it waits keeps two threads that send to each other
        // from waiting forever. SMTO_BLOCK turns this off. After each one, done is tested again
        // before the deadline.
        if (!(flags & SMTO_BLOCK) && handle_one_sent_locked(lock))
            continue;
        const std::uint64_t now = now_ms();
        if (timed && now >= deadline) {
            // A call not yet begun is taken back and will not run; one already begun runs to its
            // end, and its result goes unread.
            if (!sent->started) {
                auto& list = target->sent;
                list.erase(std::remove(list.begin(), list.end(), sent), list.end());
            }
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        wait_for_change_locked(lock, e.own_queue(), timed ? std::optional(deadline) : std::nullopt);
    }
}

LRESULT send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    send_message(hwnd, message, wparam, lparam, SMTO_NORMAL, INFINITE, &result);
    return result;
}

} // namespace platform::window

using namespace platform::window;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return send(window, message, wparam, lparam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                            UINT timeout, DWORD_PTR* result) {
    LRESULT value = 0;
    const bool ok = send_message(window, message, wparam, lparam, flags, timeout, &value);
    // Written after a failure too, as 0, so only the return value tells a timeout from a procedure
    // that answered 0.
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return ok ? TRUE : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window == HWND_BROADCAST) {
        for (HWND target : broadcast_targets())
            PostMessageW(target, message, wparam, lparam);
        return TRUE;
    }
    Lock lock(engine_mutex());
    Engine& e = engine();
    // Without a window the message goes to the caller's own queue, which is made if need be.
    if (!window)
        return post_locked(e.own_queue(), make_message(nullptr, message, wparam, lparam));
    if (WindowPtr target = e.find(window)) {
        QueuePtr queue = e.queue_of(target->thread);
        if (queue && post_and_wake(lock, queue, make_message(window, message, wparam, lparam)))
            return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    lock.unlock();
    return server().post(window, message, wparam, lparam) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
    Lock lock(engine_mutex());
    engine().own_queue(); // a message call makes the caller's queue
    QueuePtr queue = engine().queue_of(thread_id);
    if (!queue || !post_and_wake(lock, queue, make_message(nullptr, message, wparam, lparam))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    Lock lock(engine_mutex());
    Queue& queue = engine().own_queue();
    // Quitting is a flag on the queue and not a posted message, so a second call only replaces the
    // exit code.
    queue.quit = true;
    queue.quit_code = exit_code;
    wake_locked();
}

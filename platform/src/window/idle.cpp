// Whether the process's window threads have run out of work, so that what the screen shows
// stays as it is until new input or a timer comes; and the wait that marks a thread as such.
#include "../kernel/blocked_waits.h"
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"

#include <chrono>
#include <set>

namespace platform::window {
namespace {

// An entry in the paint list is not enough: a window that is gone, hidden, or whose update bounds
// miss its client area has nothing to paint and must not keep the process busy.
bool paint_pending_locked(const Queue& queue) {
    for (const auto& [serial, handle] : queue.paint) {
        WindowPtr window = engine().find(handle);
        if (!window || !visible_chain(*window))
            continue;
        RECT client = client_rect(*window), update;
        if (IntersectRect(&update, &window->update, &client))
            return true;
    }
    return false;
}

} // namespace

void wait_for_change_locked(Lock& lock, Queue& queue, std::optional<std::uint64_t> deadline_ms) {
    if (!queue.sources.empty()) {
        wait_with_sources_locked(lock, queue, deadline_ms);
        return;
    }
    queue.waiting = true;
    add_waiter_condition_locked(queue.changed);
    // A deadline of 1000 at time 940 waits at most 60 ms; at 1000 or later it does not wait at
    // all. Any wake-up ends the wait, even a spurious one, so the caller must look at its queue
    // again.
    if (deadline_ms && !test_clock_active()) {
        const std::uint64_t now = now_ms();
        if (*deadline_ms > now)
            queue.changed.wait_for(lock, std::chrono::milliseconds(*deadline_ms - now));
    } else {
        queue.changed.wait(lock);
    }
    remove_waiter_condition_locked(queue.changed);
    queue.waiting = false;
}

void wake_queue_locked(Queue& queue) {
    queue.changed.notify_all();
    wake_polling(queue);
}

void wake_queue(Queue& queue) {
    queue.changed.notify_all();
    wake_polling(queue);
}

bool process_idle_locked() {
    Engine& e = engine();
    std::set<DWORD> window_threads;
    for (const WindowPtr& w : e.all_windows())
        window_threads.insert(w->thread);
    const std::uint64_t now = now_ms();
    for (const auto& [thread, queue] : e.queues) {
        if (!queue->alive)
            continue;
        if (!queue->sent.empty() || !queue->posted.empty() || !queue->input.empty() ||
            queue->quit || paint_pending_locked(*queue))
            return false;
        // A wake time equal to now is already due: 500 at time 500 means busy, 501 still idle.
        if (auto wake = timer_wake_locked(*queue); wake && *wake <= now)
            return false;
        // Only threads with windows must be waiting, in a retrieval or in a kernel wait. A thread
        // without windows may run on, though work in its queue counted above.
        if (window_threads.count(thread) && !queue->waiting && !blocked_in_wait_locked(thread))
            return false;
    }
    return true;
}

} // namespace platform::window

// Window and thread timers. Each thread keeps its timers ordered by due time; WM_TIMER is made
// when a retrieval finds nothing more urgent, so a killed timer never fires again.
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>

namespace platform::window {
namespace {

constexpr UINT kLongestInterval = 0x7FFFFFFF;
constexpr std::uint64_t kLongestDelayMs = 250;

std::set<Timer>::iterator find_timer(Queue& queue, HWND hwnd, UINT_PTR id) {
    return std::find_if(queue.timers.begin(), queue.timers.end(),
                        [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

// How long a timer may wait past its due time for another one.
std::uint64_t allowed_delay(const Timer& timer) {
    return std::min<std::uint64_t>(timer.interval / 8, kLongestDelayMs);
}

} // namespace

std::optional<std::uint64_t> timer_wake_locked(const Queue& queue) {
    if (queue.timers.empty())
        return std::nullopt;
    auto it = queue.timers.begin();
    std::uint64_t wake = it->due;
    if (test_clock_active())
        return wake;
    // Each timer taken in keeps every earlier one within its allowed delay.
    std::uint64_t latest = it->due + allowed_delay(*it);
    for (++it; it != queue.timers.end() && it->due <= latest; ++it) {
        wake = it->due;
        latest = std::min(latest, it->due + allowed_delay(*it));
    }
    return wake;
}

} // namespace platform::window

using namespace platform::window;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse_ms, TIMERPROC callback) {
    Lock lock(engine_mutex());
    Engine& e = engine();
    if (window) {
        WindowPtr target = e.find(window);
        if (!target || target->thread != GetCurrentThreadId()) {
            SetLastError(target ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    Queue& queue = e.own_queue();
    auto existing = find_timer(queue, window, id);
    if (!window && (id == 0 || existing == queue.timers.end())) {
        // A thread timer gets an id of the system's choosing.
        do {
            queue.next_thread_timer =
                queue.next_thread_timer >= 0xFFFF ? 0x8000 : queue.next_thread_timer + 1;
        } while (find_timer(queue, nullptr, queue.next_thread_timer) != queue.timers.end());
        id = queue.next_thread_timer;
        existing = queue.timers.end();
    }
    if (existing != queue.timers.end())
        queue.timers.erase(existing);
    Timer timer;
    timer.hwnd = window;
    timer.id = id;
    timer.interval = std::clamp<UINT>(elapse_ms, 1, kLongestInterval);
    timer.proc = callback;
    timer.due = platform::now_ms() + timer.interval;
    timer.seq = ++queue.timer_seq;
    queue.timers.insert(timer);
    platform::window::wake_queue_locked(queue);
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    Lock lock(engine_mutex());
    Queue* queue = engine().own_queue_if_any();
    if (queue) {
        auto it = find_timer(*queue, window, id);
        if (it != queue->timers.end()) {
            queue->timers.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

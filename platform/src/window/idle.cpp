// Whether the process's window threads have run out of work, so that what the screen shows
// stays as it is until new input or a timer comes.
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"

#include <set>

namespace platform::window {
namespace {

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
        if (!queue->timers.empty() && queue->timers.begin()->due <= now)
            return false;
        if (window_threads.count(thread) && !queue->waiting)
            return false;
    }
    return true;
}

} // namespace platform::window

// Taking messages from the calling thread's queue, and dispatching them.
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/kernel.h"

#include <chrono>

namespace platform::window {
namespace {

// As a filter, this value selects the messages that have no window.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

bool window_matches(HWND filter, HWND hwnd) {
    if (!filter)
        return true;
    if (filter == kThreadMessagesOnly)
        return hwnd == nullptr;
    // A window as filter also lets the messages of its descendants through.
    return hwnd == filter || is_descendant(filter, hwnd);
}

bool number_matches(UINT message, UINT first, UINT last) {
    // A range of 0 to 0 means no limit on the number.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// The thread's key state follows the key and pen messages it takes.
void note_key_state(Queue& queue, const MSG& m) {
    const auto vk = static_cast<BYTE>(m.wParam & 0xFF);
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!(queue.keys[vk] & 0x80))
            queue.keys[vk] ^= 0x01;
        queue.keys[vk] |= 0x80;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        queue.keys[vk] &= static_cast<BYTE>(~0x80);
        break;
    case WM_LBUTTONDOWN:
    // A double click arrives in place of the second press, so it must set the button too.
    case WM_LBUTTONDBLCLK:
        queue.keys[VK_LBUTTON] |= 0x80;
        break;
    case WM_LBUTTONUP:
        queue.keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
        break;
    default:
        break;
    }
}

enum class Taken { nothing, message, quit };

// One look at the queue in the order of priority. With the lock held.
Taken take(Queue& queue, MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    Engine& e = engine();
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (window_matches(filter, it->hwnd) && number_matches(it->message, first, last)) {
            *out = *it;
            if (remove)
                queue.posted.erase(it);
            return out->message == WM_QUIT ? Taken::quit : Taken::message;
        }
    }
    // Quit is a flag, not an entry: it waits until no posted message matches, and it ignores both
    // filters.
    if (queue.quit) {
        *out = MSG{nullptr, WM_QUIT,        static_cast<WPARAM>(queue.quit_code),
                   0,       GetTickCount(), e.cursor};
        if (remove)
            queue.quit = false;
        return Taken::quit;
    }
    for (auto it = queue.input.begin(); it != queue.input.end(); ++it) {
        if (window_matches(filter, it->hwnd) && number_matches(it->message, first, last)) {
            *out = *it;
            if (remove) {
                // A look without removal leaves the key state alone, since the thread has not
                // taken the key yet. This must come before the erase, which invalidates `it`.
                note_key_state(queue, *it);
                queue.input.erase(it);
            }
            return Taken::message;
        }
    }
    if (number_matches(WM_PAINT, first, last)) {
        // Returning WM_PAINT does not remove the entry, even with `remove`. Validating does, as
        // BeginPaint does, so a handler that never validates gets WM_PAINT again.
        for (auto it = queue.paint.begin(); it != queue.paint.end();) {
            WindowPtr window = e.find(it->second);
            RECT client = window ? client_rect(*window) : RECT{};
            // This clips the stored bounds themselves to the present client area, not a copy.
            if (!window || !IntersectRect(&window->update, &window->update, &client)) {
                // Nothing left to paint: an empty client never gets WM_PAINT.
                if (window)
                    window->erase = false;
                it = queue.paint.erase(it);
                continue;
            }
            if (visible_chain(*window) && window_matches(filter, window->handle)) {
                *out = MSG{window->handle, WM_PAINT, 0, 0, GetTickCount(), e.cursor};
                return Taken::message;
            }
            // A hidden window, or one outside the filter, keeps its entry for a later look.
            ++it;
        }
    }
    if (number_matches(WM_TIMER, first, last)) {
        const std::uint64_t now = now_ms();
        // Stopping at the first timer not yet due relies on the timers being ordered by due time.
        for (auto it = queue.timers.begin(); it != queue.timers.end() && it->due <= now; ++it) {
            if (!window_matches(filter, it->hwnd))
                continue;
            *out = MSG{it->hwnd,       WM_TIMER, it->id, reinterpret_cast<LPARAM>(it->proc),
                       GetTickCount(), e.cursor};
            if (remove) {
                // Taken out and inserted anew so that it lands at the place of its new due time.
                // That time counts from now: with an interval of 100, a timer due at 1000 but
                // taken at 1350 is next due at 1450, and missed ticks are not made up.
                Timer next = *it;
                queue.timers.erase(it);
                next.due = now + next.interval;
                next.seq = ++queue.timer_seq;
                queue.timers.insert(next);
            }
            return Taken::message;
        }
    }
    return Taken::nothing;
}

// Returns 1 for a message, 0 for WM_QUIT, -1 for a bad filter, 2 when nothing was there.
int retrieve(MSG* out, HWND filter, UINT first, UINT last, UINT flags, bool wait) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Lock lock(engine_mutex());
    Engine& e = engine();
    Queue& queue = e.own_queue();
    for (;;) {
        // Checked on every round, because the window may be destroyed during a wait or by a sent
        // message; the call then ends with -1 instead of waiting on.
        if (filter && filter != kThreadMessagesOnly && !e.find(filter)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        // Sent messages go before anything queued. Handling one may change the queue or the
        // windows, so the round starts over.
        if (handle_one_sent_locked(lock))
            continue;
        switch (take(queue, out, filter, first, last, (flags & PM_REMOVE) != 0)) {
        case Taken::message:
            return 1;
        case Taken::quit:
            return 0;
        case Taken::nothing:
            break;
        }
        if (!wait)
            return 2;
        // A wake may be for something the filter rejects, so the loop looks again instead of
        // assuming a message is there.
        wait_for_change_locked(lock, queue, timer_wake_locked(queue));
    }
}

} // namespace
} // namespace platform::window

using namespace platform::window;

BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last) {
    int r = retrieve(message, window, first, last, PM_REMOVE, true);
    // The result 2 cannot occur here, as the call waits. An error comes back as -1, which is
    // nonzero, so a loop that tests only for nonzero would run on.
    return r == 1 ? TRUE : r;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    int r = retrieve(message, window, first, last, remove, false);
    // WM_QUIT counts as found; a bad filter and an empty queue both give FALSE.
    return (r == 0 || r == 1) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message)
        return 0;
    if (message->message == WM_TIMER && message->lParam) {
        // Only the callback of a timer that still runs is called.
        TIMERPROC proc = nullptr;
        {
            Lock lock(engine_mutex());
            // The timer may have been stopped after its message was taken. The pointer in lParam
            // is therefore only compared with the running timers, and the call uses the timer's
            // own.
            if (Queue* queue = engine().own_queue_if_any())
                for (const Timer& t : queue->timers)
                    if (t.hwnd == message->hwnd && t.id == message->wParam &&
                        reinterpret_cast<LPARAM>(t.proc) == message->lParam)
                        proc = t.proc;
        }
        if (proc)
            proc(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    // A thread message has no window procedure to go to.
    if (!message->hwnd)
        return 0;
    WNDPROC proc = nullptr;
    {
        Lock lock(engine_mutex());
        WindowPtr window = engine().find(message->hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (window->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
        proc = window->proc;
    }
    // Called after the lock is released, so the procedure can use the window functions that take
    // it.
    return proc ? proc(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

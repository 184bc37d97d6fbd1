// Focus, capture, activation and the foreground window.
//
// The focus, the capture and the active window belong to a thread; the foreground window belongs
// to the window server. Activation always runs on the thread of the window being activated.
#include "../menu/track.h"
#include "engine.h"
#include "platform/kernel.h"

#include <optional>

namespace platform::window {
namespace {

// Reads the window's styles, so the engine lock must be held. Visible, enabled and not minimised
// are judged on the window's own bits.
bool can_activate_locked(const Window& w) {
    return w.top_level() && !w.message_only && (w.style & WS_VISIBLE) &&
           !(w.style & (WS_DISABLED | WS_MINIMIZE)) && !(w.ex_style & WS_EX_NOACTIVATE);
}

// Another program's top-level window that may take the activation handed on from here.
bool may_take_activation(HWND hwnd) {
    // No answer from the server counts as no. The in-process server never has one, so without a
    // device no window qualifies here.
    const std::optional<TopLevelInfo> info = server().info(hwnd);
    return info && info->visible && info->enabled && !info->minimized && !info->owner &&
           !(info->ex_style & (WS_EX_TOPMOST | WS_EX_NOACTIVATE));
}

// Takes the engine lock itself, so a caller that already holds it would deadlock. A window that is
// gone counts as not minimised.
bool minimized(HWND hwnd) {
    Lock lock(engine_mutex());
    WindowPtr w = engine().find(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

} // namespace

// Returns the window that had the focus before. The owner of `hwnd` is not checked here, so
// callers must pass a window of the calling thread or null, and must not hold the engine lock.
HWND set_focus_window(HWND hwnd) {
    HWND old;
    {
        Lock lock(engine_mutex());
        Queue& queue = engine().own_queue();
        old = queue.focus;
        if (old == hwnd)
            return old;
        // Recorded before any message goes out, so a WM_KILLFOCUS handler that calls GetFocus
        // already sees the new window.
        queue.focus = hwnd;
    }
    if (old && IsWindow(old))
        send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd));
    // The WM_KILLFOCUS handler may have moved the focus again or destroyed the new window. Say the
    // focus goes from A to B and A's handler sets it to C: the nested call has already told B and
    // C, and back here the focus is C, not B, so B gets no late WM_SETFOCUS.
    bool still = false;
    if (hwnd) {
        Lock lock(engine_mutex());
        still = engine().own_queue().focus == hwnd && engine().find(hwnd);
    }
    if (still)
        send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    return old;
}

// The windows a top-level window owns (its menu bar, its popups) stay above it: they come
// forward with it.
void bring_owned_forward(HWND top) {
    // Handles are gathered under the lock and placed after it is released, because the server must
    // not be called with it held.
    std::vector<HWND> owned;
    {
        Lock lock(engine_mutex());
        for (const WindowPtr& w : engine().all_windows())
            if (w->owner == top && w->top_level() && (w->style & WS_VISIBLE) && !w->message_only)
                owned.push_back(w->handle);
    }
    for (HWND w : owned)
        server().place(w, HWND_TOP);
}

// The order matters: the active window is recorded, the server learns the foreground, the old
// window hears of it, then the new one, and the focus moves last. A `top` that is gone, is a child
// or belongs to another thread is ignored.
void activate(HWND top, WORD state) {
    HWND old;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        Queue& queue = e.own_queue();
        if (top) {
            WindowPtr w = e.find(top);
            if (!w || w->thread != GetCurrentThreadId() || !w->top_level())
                return;
        }
        old = queue.active;
        // A thread's active window need not be the foreground, for example when another thread's
        // window took it. So an already active window is still brought forward, but no WM_ACTIVATE
        // is sent.
        if (old == top) {
            lock.unlock();
            if (top) {
                server().set_foreground(top);
                bring_owned_forward(top);
            }
            return;
        }
        // Set before the messages below, so handlers that ask for the active window get the new
        // one, and a nested activation starts from it.
        queue.active = top;
    }
    // When nothing becomes active, the foreground is cleared only while it is still the old
    // window; otherwise a window that took it meanwhile would lose it.
    if (top) {
        server().set_foreground(top);
        bring_owned_forward(top);
    } else if (old && server().foreground() == old)
        server().set_foreground(nullptr);
    if (old && IsWindow(old)) {
        // A popup menu of the window going to the back closes, as if dismissed.
        platform::menu::cancel_popup(old);
        // The high word of wParam says whether the window is minimised, and lParam names the other
        // window of the pair.
        send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized(old) ? 1 : 0),
             reinterpret_cast<LPARAM>(top));
    }
    if (!top) {
        set_focus_window(nullptr);
        return;
    }
    send(top, WM_ACTIVATE, MAKEWPARAM(state, minimized(top) ? 1 : 0),
         reinterpret_cast<LPARAM>(old));
    // Handlers of WM_ACTIVATE may have activated something else, destroyed `top` or placed the
    // focus themselves. A dialog that focuses its edit box while being activated keeps it there,
    // because the focus is then a descendant of `top`.
    bool move_focus = false;
    {
        Lock lock(engine_mutex());
        Queue& queue = engine().own_queue();
        WindowPtr w = engine().find(top);
        move_focus = w && queue.active == top && !(w->style & WS_MINIMIZE) && queue.focus != top &&
                     !is_descendant(top, queue.focus);
    }
    if (move_focus)
        set_focus_window(top);
}

void request_foreground(HWND top, WORD state, bool defer) {
    // The foreground may belong to another program. The engine does not find such a window, so
    // `previous_thread` stays 0 and nothing is posted for it.
    HWND previous = server().foreground();
    DWORD target_thread = 0;
    DWORD previous_thread = 0;
    {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(top);
        if (!w)
            return;
        target_thread = w->thread;
        if (WindowPtr p = engine().find(previous))
            previous_thread = p->thread;
    }
    // When both windows share a thread, activate() itself deactivates the old one, so no extra
    // task is needed.
    if (previous_thread && previous_thread != target_thread) {
        // The thread that had the foreground lets go of its active window.
        post_task(previous_thread, [previous] {
            // The task runs later, and by then the thread may have activated another window of its
            // own, which must not be taken from it.
            Lock lock(engine_mutex());
            if (engine().own_queue().active != previous)
                return;
            // activate() takes the same non-recursive lock.
            lock.unlock();
            activate(nullptr, WA_INACTIVE);
        });
    }
    // A deferred activation is queued even if this is the target thread. Otherwise it has finished
    // by the return when the target is the calling thread, and is only queued when it is another.
    if (defer)
        post_task(target_thread, [top, state] { activate(top, state); });
    else
        run_on_thread(target_thread, [top, state] { activate(top, state); });
}

// Three outcomes: a child passes the focus to its parent, an inactive top-level window just drops
// it, and an active one hands on the activation too.
void leave_window(HWND hwnd) {
    HWND parent_for_focus = nullptr;
    bool focus_inside = false;
    bool was_active = false;
    HWND owner = nullptr;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        Queue& queue = e.own_queue();
        WindowPtr w = e.find(hwnd);
        if (!w)
            return;
        // The focus may sit on a control deep inside the window, which loses it just as the window
        // itself would.
        focus_inside = queue.focus == hwnd || is_descendant(hwnd, queue.focus);
        if (!w->top_level() && focus_inside)
            parent_for_focus = w->parent;
        was_active = queue.active == hwnd;
        owner = w->owner;
    }
    // The thread's active window stays as it is when a child leaves.
    if (parent_for_focus) {
        set_focus_window(parent_for_focus);
        return;
    }
    if (!was_active) {
        if (focus_inside)
            set_focus_window(nullptr);
        return;
    }
    // Hand the activation on: to the owner when it can take it, else to the topmost window that
    // can, whichever program it belongs to.
    std::vector<HWND> order = server().top_levels();
    HWND next = nullptr;
    // Stays 0 for a window of another program, which decides below how it is brought forward.
    DWORD next_thread = 0;
    // Windows the engine does not know, in z-order. The search stops at the first own window that
    // qualifies, so these all lie above it; the list is empty when the owner takes the activation.
    std::vector<HWND> others;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr o = e.find(owner);
        if (o && can_activate_locked(*o)) {
            next = owner;
            next_thread = o->thread;
        } else {
            for (HWND candidate : order) {
                WindowPtr c = e.find(candidate);
                if (!c) {
                    others.push_back(candidate);
                    continue;
                }
                // The leaving window may still be listed and visible, so it is passed over by
                // handle, as are the windows it owns.
                if (candidate != hwnd && c->owner != hwnd && can_activate_locked(*c)) {
                    next = candidate;
                    next_thread = c->thread;
                    break;
                }
            }
        }
    }
    // Another program's window above the one found here comes first (its state is the server's,
    // read without the engine's lock).
    for (HWND candidate : others) {
        // With the order X (another program), B (ours), the loop above finds B and keeps X in
        // `others`. If X qualifies, it replaces B.
        if (may_take_activation(candidate)) {
            next = candidate;
            next_thread = 0;
            break;
        }
    }
    // On the same thread one call does both halves, so the two WM_ACTIVATE messages name each
    // other's window.
    if (next && next_thread == GetCurrentThreadId()) {
        activate(next, WA_ACTIVE);
        return;
    }
    // This thread lets go first. If the foreground was the leaving window it is now cleared, so
    // request_foreground finds no previous window here to deactivate again.
    activate(nullptr, WA_INACTIVE);
    if (next && next_thread == 0)
        server().set_foreground(next);
    else if (next)
        request_foreground(next, WA_ACTIVE, false);
}

} // namespace platform::window

using namespace platform::window;

HWND SetFocus(HWND window) {
    // Dropping the focus leaves the active window alone.
    if (!window)
        return set_focus_window(nullptr);
    HWND root = nullptr;
    bool needs_activation = false;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // A disabled or minimised window, or one inside such a window, cannot take the focus.
        for (WindowPtr current = w; current;) {
            if (current->style & (WS_MINIMIZE | WS_DISABLED))
                return nullptr;
            // The walk ends at the top-level window, so the state of its owner does not matter.
            if (current->top_level())
                break;
            current = e.find(current->parent);
        }
        WindowPtr r = root_of(w);
        root = r ? r->handle : nullptr;
        // A message-only window is never activated, yet it can still be given the focus.
        needs_activation = root && e.own_queue().active != root && !r->message_only;
    }
    // Activation goes first because it may put the focus on the root; the call at the end then
    // moves it to the wanted window. If a handler activated another window meanwhile, the focus is
    // not forced back.
    if (needs_activation) {
        activate(root, WA_ACTIVE);
        Lock lock(engine_mutex());
        if (engine().own_queue().active != root)
            return nullptr;
    }
    return set_focus_window(window);
}

HWND GetFocus() {
    Lock lock(engine_mutex());
    // A mere question does not create a queue for a thread that has none.
    Queue* queue = engine().own_queue_if_any();
    return queue ? queue->focus : nullptr;
}

HWND SetCapture(HWND window) {
    HWND old;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        if (!w || w->thread != GetCurrentThreadId()) {
            SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        Queue& queue = e.own_queue();
        old = queue.capture;
        queue.capture = window;
    }
    // Capturing the same window again is silent. Otherwise the server hears first, then the old
    // window, with the new one in lParam.
    if (old != window) {
        server().capture_changed(window);
        if (old && IsWindow(old))
            send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    }
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Lock lock(engine_mutex());
        Queue* queue = engine().own_queue_if_any();
        if (!queue || !queue->capture)
            return TRUE;
        old = queue->capture;
        // Cleared before the message, so a handler that calls ReleaseCapture again returns at the
        // check above.
        queue->capture = nullptr;
    }
    server().capture_changed(nullptr);
    if (IsWindow(old))
        send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Lock lock(engine_mutex());
    Queue* queue = engine().own_queue_if_any();
    return queue ? queue->capture : nullptr;
}

HWND SetActiveWindow(HWND window) {
    HWND previous;
    HWND root = nullptr;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        previous = e.own_queue().active;
        // A child stands for its top-level window, and null deactivates the thread's active
        // window.
        if (window) {
            WindowPtr w = e.find(window);
            if (!w || w->thread != GetCurrentThreadId()) {
                SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            WindowPtr r = root_of(w);
            if (!r || r->message_only)
                return nullptr;
            root = r->handle;
        }
    }
    activate(root, root ? WA_ACTIVE : WA_INACTIVE);
    return previous;
}

HWND GetActiveWindow() {
    Lock lock(engine_mutex());
    Queue* queue = engine().own_queue_if_any();
    return queue ? queue->active : nullptr;
}

BOOL SetForegroundWindow(HWND window) {
    HWND root = nullptr;
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window)) {
            WindowPtr r = root_of(w);
            if (!r || r->message_only)
                return FALSE;
            root = r->handle;
        }
    }
    // A handle unknown to the engine may be another program's window, so the server is asked
    // before the call fails.
    if (!root) {
        if (!window || !server().info(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        server().set_foreground(window);
        return TRUE;
    }
    // TRUE means only that the request was made: a window of another thread is activated when that
    // thread runs the task.
    request_foreground(root, WA_ACTIVE, false);
    return TRUE;
}

HWND GetForegroundWindow() {
    return server().foreground();
}

// Position, size, visibility and z-order of windows.
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>

namespace platform::window {
namespace {

// Shows, hides, moves, sizes and stacks windows, and finds the window under a point. The public
// calls change a window under the engine lock and copy out what they need; they release it before
// they tell the server or send messages, because a window procedure may call back into these
// functions. A child's rectangle is relative to its parent and a top-level window's to the screen.
// The order of children is the parent's own list, front first, while the order of top-level
// windows is kept by the server.
bool activating(int command) {
    return command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_RESTORE ||
           command == SW_SHOWMAXIMIZED || command == SW_MAXIMIZE;
}

// The windows a top-level window owns go out of sight while it is minimised (its menu bar, its
// popups) and come back with it.
void show_owned(HWND owner, bool show) {
    // Handles are gathered first and acted on after the lock is released, since set_visible takes
    // the lock itself and calls the server.
    std::vector<HWND> owned;
    {
        Lock lock(engine_mutex());
        for (const WindowPtr& w : engine().all_windows()) {
            if (w->owner != owner || !w->top_level())
                continue;
            if (!show && (w->style & WS_VISIBLE)) {
                // Only windows in sight at this moment are marked, so a popup that was already
                // hidden stays hidden when the owner comes back.
                w->hidden_with_owner = true;
                owned.push_back(w->handle);
            } else if (show && w->hidden_with_owner) {
                w->hidden_with_owner = false;
                owned.push_back(w->handle);
            }
        }
    }
    for (HWND w : owned)
        set_visible(w, show);
}

bool restoring(int command) {
    return command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWMAXIMIZED ||
           command == SW_MAXIMIZE;
}

// The part of the parent that a child covers, so that the parent repaints it.
void invalidate_in_parent_locked(const Window& child, const RECT& rect) {
    // A top-level window has no parent to repaint. For a child, the rectangle is already in the
    // parent's client coordinates.
    if (child.top_level())
        return;
    if (WindowPtr parent = engine().find(child.parent))
        invalidate_locked(*parent, &rect, true);
}

// With children A, B, C, placing C after A gives A, C, B. An insert_after that is not in the list,
// such as HWND_TOP, puts the child at the front; so does the child's own handle, because it has
// just been removed.
void reorder_child_locked(Window& parent, HWND child, HWND insert_after) {
    auto& list = parent.children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    if (insert_after == HWND_BOTTOM) {
        list.push_back(child);
        return;
    }
    auto it = std::find(list.begin(), list.end(), insert_after);
    list.insert(it == list.end() ? list.begin() : std::next(it), child);
}

// Goes down to the innermost visible child, shifting the point at each level: (30, 40) in a parent
// becomes (20, 25) in a child placed at (10, 15). When no child holds the point, the window itself
// is the answer.
WindowPtr child_at_locked(const WindowPtr& window, POINT client) {
    for (HWND handle : window->children) {
        WindowPtr child = engine().find(handle);
        if (!child || !(child->style & WS_VISIBLE))
            continue;
        if (PtInRect(&child->rect, client)) {
            POINT inner{client.x - child->rect.left, client.y - child->rect.top};
            return child_at_locked(child, inner);
        }
    }
    return window;
}

} // namespace

// The order must run front to back, as the first window that contains the point wins. Handles the
// engine does not know are skipped, as are hidden, minimised and message-only windows.
WindowPtr hit_test_locked(const std::vector<HWND>& order, POINT screen) {
    for (HWND handle : order) {
        WindowPtr top = engine().find(handle);
        if (!top)
            continue;
        if (!(top->style & WS_VISIBLE) || (top->style & WS_MINIMIZE) || top->message_only)
            continue;
        if (!PtInRect(&top->rect, screen))
            continue;
        POINT client{screen.x - top->rect.left, screen.y - top->rect.top};
        return child_at_locked(top, client);
    }
    return nullptr;
}

void set_visible(HWND hwnd, bool visible) {
    DWORD thread = 0;
    {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(hwnd);
        // Nothing happens when the window is already in the wanted state, so a repeated call
        // causes no repaint.
        if (!w || ((w->style & WS_VISIBLE) != 0) == visible)
            return;
        thread = w->thread;
        if (visible) {
            w->style |= WS_VISIBLE;
            invalidate_locked(*w, nullptr, true);
        } else {
            w->style &= ~WS_VISIBLE;
            // The parent has to paint the area that the child no longer covers.
            invalidate_in_parent_locked(*w, w->rect);
        }
    }
    sync_top_level(hwnd);
    // Runs on the window's own thread, perhaps after this call has returned, which is why the
    // handle is captured by value.
    if (!visible)
        run_on_thread(thread, [hwnd] { leave_window(hwnd); });
}

} // namespace platform::window

using namespace platform::window;

// Returns whether the window was visible before the call, not whether the call worked: showing a
// hidden window gives FALSE.
BOOL ShowWindow(HWND window, int command) {
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD thread = 0;
    bool top = false;
    {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(window);
        if (!w) {
            lock.unlock();
            if (window && server().show(window, command))
                return TRUE;
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->message_only)
            return FALSE;
        // Later decisions rest on these copies, taken before the procedure is called and can
        // change the window.
        style = w->style;
        ex_style = w->ex_style;
        thread = w->thread;
        top = w->top_level();
    }
    const bool was_visible = (style & WS_VISIBLE) != 0;
    const bool was_minimized = (style & WS_MINIMIZE) != 0;
    if (command == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        // The procedure hears of the change first, while the window is still visible.
        send(window, WM_SHOWWINDOW, FALSE, 0);
        set_visible(window, false);
        return TRUE;
    }
    // This comes before the minimise step, so a hidden window that is minimised also gets
    // WS_VISIBLE.
    if (!was_visible) {
        send(window, WM_SHOWWINDOW, TRUE, 0);
        set_visible(window, true);
    }
    if (command == SW_MINIMIZE) {
        if (!was_minimized) {
            {
                Lock lock(engine_mutex());
                if (WindowPtr w = engine().find(window))
                    w->style |= WS_MINIMIZE;
            }
            sync_top_level(window);
            if (top)
                server().place(window, HWND_BOTTOM);
            // Follows the change of the owner's own state, and its counterpart on restoring brings
            // back just the windows hidden here.
            show_owned(window, false);
            send(window, WM_SIZE, SIZE_MINIMIZED, 0);
            run_on_thread(thread, [window] { leave_window(window); });
        }
        return was_visible;
    }
    if (was_minimized && restoring(command)) {
        RECT rect{};
        {
            Lock lock(engine_mutex());
            // The window is looked up again because it may have been destroyed while the lock was
            // free.
            if (WindowPtr w = engine().find(window)) {
                w->style &= ~WS_MINIMIZE;
                // Minimising leaves the rectangle alone, so it still holds the size to report on
                // restoring.
                rect = w->rect;
                invalidate_locked(*w, nullptr, true);
            }
        }
        sync_top_level(window);
        show_owned(window, true);
        send(window, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    }
    if (command == SW_MAXIMIZE || command == SW_SHOWMAXIMIZED) {
        // Only a top-level window is fitted to the work area; a child keeps its size.
        // SWP_NOACTIVATE leaves activation to the end of this function, so it is not requested
        // twice.
        RECT area = top ? server().work_area() : RECT{};
        if (top)
            SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // SW_SHOW activates but does not restore: used on a minimised window, it leaves it minimised,
    // and such a window must not come to the foreground.
    const bool stays_minimized = was_minimized && !restoring(command);
    if (top && activating(command) && !(ex_style & WS_EX_NOACTIVATE) && !stays_minimized)
        request_foreground(window, WA_ACTIVE, false);
    return was_visible;
}

BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags) {
    bool moved = false;
    bool sized = false;
    bool top = false;
    bool visible = false;
    bool minimized = false;
    RECT rect{};
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        const RECT old = w->rect;
        rect = old;
        // The whole rectangle is shifted, so the size survives SWP_NOSIZE: {10, 10, 110, 60} moved
        // to (30, 20) becomes {30, 20, 130, 70}.
        if (!(flags & SWP_NOMOVE))
            OffsetRect(&rect, x - old.left, y - old.top);
        if (!(flags & SWP_NOSIZE)) {
            // A negative size counts as 0, so the right edge never lies left of the left edge.
            rect.right = rect.left + std::max(0, width);
            rect.bottom = rect.top + std::max(0, height);
        }
        moved = rect.left != old.left || rect.top != old.top;
        sized = (rect.right - rect.left) != (old.right - old.left) ||
                (rect.bottom - rect.top) != (old.bottom - old.top);
        w->rect = rect;
        top = w->top_level();
        minimized = (w->style & WS_MINIMIZE) != 0;
        if (!(flags & SWP_NOREDRAW)) {
            if (sized) {
                // Clip what was pending to the new client area, then repaint all of it.
                RECT client = client_rect(*w);
                IntersectRect(&w->update, &w->update, &client);
                invalidate_locked(*w, nullptr, true);
            }
            if ((moved || sized) && (w->style & WS_VISIBLE)) {
                // Both places are repainted: the old one was uncovered, and the new one may now be
                // covered differently.
                invalidate_in_parent_locked(*w, old);
                invalidate_in_parent_locked(*w, rect);
            }
        }
        // Children are reordered here under the lock; top-level windows are placed by the server
        // once it is released.
        if (!(flags & SWP_NOZORDER) && !top)
            if (WindowPtr parent = e.find(w->parent))
                reorder_child_locked(*parent, window, insert_after);
        visible = (w->style & WS_VISIBLE) != 0;
    }
    // These two values set or clear the topmost style bit first; the window is then placed as if
    // HWND_TOP had been given.
    if (!(flags & SWP_NOZORDER) && top &&
        (insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST)) {
        const LONG_PTR ex = GetWindowLongW(window, GWL_EXSTYLE);
        SetWindowLongW(window, GWL_EXSTYLE,
                       insert_after == HWND_TOPMOST ? (ex | WS_EX_TOPMOST) : (ex & ~WS_EX_TOPMOST));
    }
    if (!(flags & SWP_NOZORDER) && top) {
        HWND place = insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST ? HWND_TOP
                                                                                    : insert_after;
        server().place(window, place);
    }
    if ((flags & SWP_SHOWWINDOW) && !visible) {
        set_visible(window, true);
        // Kept up to date because the activation step below tests it, and a window hidden by this
        // call must not be activated.
        visible = true;
    }
    if ((flags & SWP_HIDEWINDOW) && visible) {
        set_visible(window, false);
        visible = false;
    }
    // The server gets the new rectangle before the procedure hears of it through WM_MOVE and
    // WM_SIZE.
    if (moved || sized)
        sync_top_level(window);
    if (moved)
        send(window, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    if (sized)
        send(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
             MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    if (top && visible && !(flags & SWP_NOACTIVATE))
        request_foreground(window, WA_ACTIVE, false);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (!SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW)))
        return FALSE;
    // Repaints even when the position and size are unchanged, a case in which SetWindowPos
    // invalidates nothing.
    if (repaint)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window)) {
            // A child's own rectangle is relative to its parent, so the screen origin is worked
            // out and the size added to it.
            POINT origin = screen_origin(*w);
            *rect = RECT{origin.x, origin.y, origin.x + w->width(), origin.y + w->height()};
            return TRUE;
        }
    }
    // The lock is already released here, and the server is asked about a window that this engine
    // does not hold.
    if (window) {
        if (auto info = server().info(window)) {
            *rect = info->rect;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window)) {
            *rect = client_rect(*w);
            return TRUE;
        }
    }
    if (window) {
        if (auto info = server().info(window)) {
            *rect =
                RECT{0, 0, info->rect.right - info->rect.left, info->rect.bottom - info->rect.top};
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// The window's corner serves as the client origin, so with the window at (20, 30) the point (5, 5)
// becomes (25, 35). The point is untouched on failure.
BOOL ClientToScreen(HWND window, LPPOINT point) {
    RECT rect;
    if (!point || !GetWindowRect(window, &rect))
        return FALSE;
    point->x += rect.left;
    point->y += rect.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    RECT rect;
    if (!point || !GetWindowRect(window, &rect))
        return FALSE;
    point->x -= rect.left;
    point->y -= rect.top;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    // Fetched before the lock is taken, so the server is not called while it is held.
    std::vector<HWND> order = server().top_levels();
    Lock lock(engine_mutex());
    WindowPtr w = hit_test_locked(order, point);
    // If the window found does not pass the enabled check the result is null; the search does not
    // go on to windows behind it.
    return w && enabled_chain(*w) ? w->handle : nullptr;
}

// Moving a window under another parent, or out to the top level (a drop-down that leaves its form
// to float over everything).
#include "engine.h"

#include "platform/errors.h"

#include <algorithm>

using namespace platform::window;

// Moves a window from one parent to another, or to or from the top level, keeping its place on the
// screen. The checks, the change of the child lists and the new rectangle are all done under one
// hold of the engine lock; the server is told afterwards, and only if the window became or stopped
// being top-level. The result is the old parent, which is null for a window that was top-level, so
// the last error is cleared on success to tell that from a failure.
HWND SetParent(HWND window, HWND new_parent) {
    bool was_top = false, now_top = false;
    HWND previous = nullptr;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        WindowPtr parent = new_parent ? e.find(new_parent) : nullptr;
        if (!w || w->message_only || w->destroying || (new_parent && !parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // A window cannot go under itself or under one of its own children.
        if (parent && (parent == w || is_descendant(window, new_parent))) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        was_top = w->top_level();
        previous = was_top ? nullptr : w->parent;
        // Must be read before the parent links change, since the new rectangle is worked out from
        // it.
        const POINT origin = screen_origin(*w);
        const LONG width = w->width(), height = w->height();
        if (!was_top)
            if (WindowPtr old = e.find(w->parent)) {
                auto& siblings = old->children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), window),
                               siblings.end());
                invalidate_locked(*old, nullptr, true);
            }
        // It stays where it was on the screen.
        POINT base{0, 0};
        if (parent) {
            base = screen_origin(*parent);
            w->parent = new_parent;
            w->owner = nullptr;
            w->style |= WS_CHILD;
            // The front of the list is the top of the z-order, so the window lands above its new
            // siblings.
            parent->children.insert(parent->children.begin(), window);
        } else {
            w->parent = nullptr;
            w->style &= ~WS_CHILD;
        }
        // A window at (50, 80) on the screen put under a parent at (20, 30) gets left 30 and top
        // 50. Without a parent the base is (0, 0) and the rectangle is in screen coordinates.
        w->rect = RECT{origin.x - base.x, origin.y - base.y, origin.x - base.x + width,
                       origin.y - base.y + height};
        now_top = w->top_level();
        invalidate_locked(*w, nullptr, true);
    }
    if (was_top && !now_top)
        server().remove_top_level(window);
    if (!was_top && now_top) {
        TopLevelInfo info;
        {
            Lock lock(engine_mutex());
            if (WindowPtr w = engine().find(window))
                info = info_of_locked(*w);
        }
        server().add_top_level(window, info);
    }
    SetLastError(ERROR_SUCCESS);
    return previous;
}

// Update regions and WM_PAINT.
#include "engine.h"
#include "platform/kernel.h"
#include "window_dc.h"

#include <atomic>

namespace platform::window {
namespace {

std::atomic<const WindowDcProvider*> g_provider{nullptr};

// The bounds, the erase flag and the queue's paint entry go together: take() walks those entries
// to produce WM_PAINT.
void clear_update_locked(Window& window) {
    window.update = RECT{};
    window.erase = false;
    if (QueuePtr queue = engine().queue_of(window.thread))
        queue->paint.erase(window.serial);
}

// Takes `rect` away from the update bounds where the result is still a rectangle.
void subtract(RECT& update, const RECT& rect) {
    RECT overlap;
    if (!IntersectRect(&overlap, &update, &rect))
        return;
    if (EqualRect(&overlap, &update)) {
        update = RECT{};
        return;
    }
    // The bounds are one rectangle, so a piece can be cut off only along a whole side. Validating
    // (0, 0, 100, 30) in (0, 0, 100, 100) leaves (0, 30, 100, 100). Validating (0, 0, 50, 50)
    // would leave an L shape, so the bounds stay whole and some area is painted again.
    const bool full_width = overlap.left == update.left && overlap.right == update.right;
    const bool full_height = overlap.top == update.top && overlap.bottom == update.bottom;
    if (full_width && overlap.top == update.top)
        update.top = overlap.bottom;
    else if (full_width && overlap.bottom == update.bottom)
        update.bottom = overlap.top;
    else if (full_height && overlap.left == update.left)
        update.left = overlap.right;
    else if (full_height && overlap.right == update.right)
        update.right = overlap.left;
}

} // namespace

// Only the pointer is kept, so the provider must outlive its use here.
void set_window_dc_provider(const WindowDcProvider* provider) {
    g_provider.store(provider);
}

const WindowDcProvider* window_dc_provider() {
    return g_provider.load();
}

} // namespace platform::window

using namespace platform::window;

BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase) {
    Lock lock(engine_mutex());
    Engine& e = engine();
    if (!window) {
        // A null window invalidates all windows of the engine and passes no rectangle on, whatever
        // `rect` holds.
        for (const WindowPtr& w : e.all_windows())
            invalidate_locked(*w, nullptr, erase != 0);
        return TRUE;
    }
    WindowPtr target = e.find(window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    invalidate_locked(*target, rect, erase != 0);
    return TRUE;
}

BOOL ValidateRect(HWND window, LPCRECT rect) {
    Lock lock(engine_mutex());
    WindowPtr target = engine().find(window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (rect)
        subtract(target->update, *rect);
    // With a rectangle, the pending paint is dropped only once nothing is left of the bounds.
    if (!rect || IsRectEmpty(&target->update))
        clear_update_locked(*target);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
    Lock lock(engine_mutex());
    WindowPtr target = engine().find(window);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT client = client_rect(*target);
    RECT update{};
    // The client area may have shrunk since the invalidation, so the answer is clipped to it; the
    // stored bounds stay as they are.
    IntersectRect(&update, &target->update, &client);
    if (rect)
        *rect = update;
    return !IsRectEmpty(&update);
}

BOOL UpdateWindow(HWND window) {
    bool pending = false;
    {
        Lock lock(engine_mutex());
        WindowPtr target = engine().find(window);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT client = client_rect(*target);
        RECT update;
        pending = IntersectRect(&update, &target->update, &client) && visible_chain(*target);
    }
    // Sent without the lock, because the handler normally calls BeginPaint, which takes it.
    if (pending)
        send(window, WM_PAINT);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    bool erase = false;
    {
        Lock lock(engine_mutex());
        WindowPtr target = engine().find(window);
        if (!target) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        RECT client = client_rect(*target);
        IntersectRect(&paint->rcPaint, &target->update, &client);
        erase = target->erase;
        // Cleared before the painting starts, so an InvalidateRect made during it begins a new
        // update and brings another WM_PAINT.
        clear_update_locked(*target);
    }
    const WindowDcProvider* provider = window_dc_provider();
    // Without a provider the result is null, yet the update has been consumed.
    HDC dc =
        provider && provider->begin_paint ? provider->begin_paint(window, paint->rcPaint) : nullptr;
    paint->hdc = dc;
    // The erase message carries the device context, so it follows begin_paint. An answer of 0
    // means the background was not erased, and fErase then leaves that to the caller.
    if (erase)
        paint->fErase = send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)) == 0;
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    const WindowDcProvider* provider = window_dc_provider();
    if (paint && paint->hdc && provider && provider->end_paint)
        provider->end_paint(window, paint->hdc);
    return TRUE;
}

// Window properties: relations, names and texts, long values and state; the top-level list.
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>

namespace platform::window {
namespace {

// Writes at most size - 1 characters and a terminator, and returns the count without the
// terminator: "Notes" into a buffer of 4 stores "Not" and returns 3. A null buffer or a size below
// 1 returns 0 and writes nothing.
int copy_out(const std::u16string& text, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // The check above keeps size at 1 or more. A size of 0 would wrap to a huge limit here and let
    // the copy run past the buffer.
    const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(size) - 1);
    text.copy(buffer, count);
    buffer[count] = 0;
    return static_cast<int>(count);
}

// The flag tells an unknown window apart from a known one whose class name or text is empty.
struct Names {
    bool found = false;
    std::u16string class_name;
    std::u16string text;
};

// The class name and text of a window of this process or, through the server, of another one.
Names names_of(HWND hwnd) {
    {
        // The lock lives only in this block. The server may block or call back into the engine, so
        // it is asked after the lock is gone; the other lookups below are split the same way.
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(hwnd))
            return Names{true, w->cls ? w->cls->name : std::u16string(), w->text};
    }
    if (hwnd)
        if (auto info = server().info(hwnd))
            return Names{true, info->class_name, info->text};
    return Names{};
}

} // namespace
} // namespace platform::window

using namespace platform::window;

// A child answers its parent. A top-level window answers its owner only when it has WS_POPUP, and
// otherwise null with the last error left as it was. For a window of another process the owner
// comes back whatever its style, since TopLevelInfo carries no ordinary style.
HWND GetParent(HWND window) {
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window)) {
            if (!w->top_level())
                return w->parent;
            return (w->style & WS_POPUP) ? w->owner : nullptr;
        }
    }
    if (window)
        if (auto info = server().info(window))
            return info->owner;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

BOOL IsChild(HWND parent, HWND window) {
    Lock lock(engine_mutex());
    return parent && is_descendant(parent, window) ? TRUE : FALSE;
}

// Owner and child are answered under the lock; the sibling relations work on a copied list after
// it. The window itself must be in this process's engine, though a top-level sibling returned may
// belong to another process.
HWND GetWindow(HWND window, UINT relation) {
    std::vector<HWND> siblings;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (relation == GW_OWNER)
            return w->top_level() ? w->owner : nullptr;
        if (relation == GW_CHILD)
            return w->children.empty() ? nullptr : w->children.front();
        if (!w->top_level()) {
            if (WindowPtr parent = e.find(w->parent))
                siblings = parent->children;
        }
    }
    // Still empty for a top-level window, whose siblings are the server's list, topmost first.
    // With A, B, C in that list, B has C as next and A as previous; A has no previous and C no
    // next.
    if (siblings.empty())
        siblings = server().top_levels();
    // A top-level window can leave the server's list once the lock is released. Then next and
    // previous give null, while first and last still answer from the list.
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return it == siblings.end() || std::next(it) == siblings.end() ? nullptr : *std::next(it);
    case GW_HWNDPREV:
        return it == siblings.end() || it == siblings.begin() ? nullptr : *std::prev(it);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// On failure the function returns 0 and leaves *process_id untouched, so callers must check the
// result before using it.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id) {
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window)) {
            if (process_id)
                *process_id = GetCurrentProcessId();
            return w->thread;
        }
    }
    if (window) {
        if (auto info = server().info(window)) {
            if (process_id)
                *process_id = info->process_id;
            return info->thread_id;
        }
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// Walks a copy of the list with no lock held here, so the callback may create or destroy windows.
// Windows added meanwhile are not visited. A callback that returns FALSE ends the walk and makes
// the whole call return FALSE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lparam) {
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (HWND window : server().top_levels()) {
        // An earlier callback may have destroyed this window since the list was taken.
        if (!IsWindow(window))
            continue;
        if (!callback(window, lparam))
            return FALSE;
    }
    return TRUE;
}

// The list runs topmost first, so of several matches the topmost one wins. A null class or window
// name matches any window, and finding nothing leaves the last error alone.
HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
    for (HWND window : server().top_levels()) {
        Names names = names_of(window);
        if (!names.found)
            continue;
        if (class_name) {
            const std::u16string wanted =
                IS_INTRESOURCE(class_name) ? std::u16string() : std::u16string(class_name);
            // A class given as an atom is a small number in a pointer's place and must not be read
            // as a string. It is resolved to a name through this process's classes, so an atom not
            // found there matches no window.
            if (IS_INTRESOURCE(class_name)) {
                Lock lock(engine_mutex());
                auto cls = engine().find_class(class_name);
                if (!cls || !names_equal(cls->name, names.class_name))
                    continue;
            } else if (!names_equal(wanted, names.class_name)) {
                continue;
            }
        }
        if (window_name && !names_equal(window_name, names.text))
            continue;
        return window;
    }
    return nullptr;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size) {
    Names names = names_of(window);
    if (!names.found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return copy_out(names.class_name, buffer, size);
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so the caller has a valid string even when the window is unknown or its
    // procedure writes nothing.
    buffer[0] = 0;
    // Stays 0 when the engine does not know the window, which then goes to names_of below.
    DWORD thread = 0;
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window))
            thread = w->thread;
    }
    // The window's own thread asks its procedure; any other thread reads the stored text, so
    // that reading a title never waits on a busy thread.
    if (thread == GetCurrentThreadId())
        return static_cast<int>(
            send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
    Names names = names_of(window);
    if (!names.found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return copy_out(names.text, buffer, size);
}

// Uses the same split by thread as GetWindowTextW. The stored length leaves out the terminator, so
// a buffer for the text needs one character more.
int GetWindowTextLengthW(HWND window) {
    DWORD thread = 0;
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window))
            thread = w->thread;
    }
    if (thread == GetCurrentThreadId())
        return static_cast<int>(send(window, WM_GETTEXTLENGTH));
    Names names = names_of(window);
    if (!names.found) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(names.text.size());
}

// Unlike the reads, this goes through the window's procedure from whichever thread calls, so a
// busy window thread can hold the caller up.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

LONG_PTR GetWindowLongW(HWND window, int index) {
    Lock lock(engine_mutex());
    WindowPtr w = engine().find(window);
    if (!w) {
        // Released by hand because the server is asked next, still inside the lock object's scope.
        lock.unlock();
        // Another program's window: the device knows its extended style, nothing else.
        if (window && index == GWL_EXSTYLE)
            if (auto info = server().info(window))
                return static_cast<LONG_PTR>(info->ex_style);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->ex_style);
    case GWL_USERDATA:
        return w->user_data;
    case GWL_ID:
        return w->id;
    default:
        // Extra values are addressed by byte offset in steps of 4, one slot per step: index 8
        // reads extra[2] and needs at least three slots, while index 6 is refused.
        if (index >= 0 && index % 4 == 0 && std::size_t(index / 4) < w->extra.size())
            return w->extra[std::size_t(index / 4)];
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Swaps one value under the lock and returns the old one. A bad handle or index returns 0 and
// changes nothing.
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
    LONG_PTR previous = 0;
    bool style_changed = false;
    {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A previous value of 0 looks just like a failure, so the error is cleared first and a
        // caller can tell the two apart with GetLastError.
        SetLastError(ERROR_SUCCESS);
        switch (index) {
        case GWL_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(w->style);
            // Whether a window is a child is fixed at creation.
            w->style = (static_cast<DWORD>(value) & ~WS_CHILD) | (w->style & WS_CHILD);
            style_changed = true;
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(w->ex_style);
            w->ex_style = static_cast<DWORD>(value);
            style_changed = true;
            break;
        case GWL_USERDATA:
            previous = w->user_data;
            w->user_data = value;
            break;
        case GWL_ID:
            previous = w->id;
            w->id = value;
            break;
        default:
            if (index >= 0 && index % 4 == 0 && std::size_t(index / 4) < w->extra.size()) {
                previous = w->extra[std::size_t(index / 4)];
                w->extra[std::size_t(index / 4)] = value;
                break;
            }
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    // The server's record holds the extended style and state flags that other processes read, so
    // style changes are passed on. This waits until the lock is released, because a server must
    // not be called under it.
    if (style_changed)
        sync_top_level(window);
    return previous;
}

BOOL IsWindowVisible(HWND window) {
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window))
            return visible_chain(*w) ? TRUE : FALSE;
    }
    if (window)
        if (auto info = server().info(window))
            return info->visible ? TRUE : FALSE;
    return FALSE;
}

// Only the window's own WS_DISABLED bit counts for a window of this process; a disabled parent
// does not change the answer. Null and unknown windows give FALSE without an error.
BOOL IsWindowEnabled(HWND window) {
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window))
            return (w->style & WS_DISABLED) ? FALSE : TRUE;
    }
    if (window)
        if (auto info = server().info(window))
            return info->enabled ? TRUE : FALSE;
    return FALSE;
}

BOOL IsIconic(HWND window) {
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(window))
            return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
    }
    if (window)
        if (auto info = server().info(window))
            return info->minimized ? TRUE : FALSE;
    return FALSE;
}

// Returns whether the window was disabled before the call, not whether the call worked; an unknown
// handle also gives FALSE, with the last error set. The steps that send messages run without the
// lock, since they enter window procedures.
BOOL EnableWindow(HWND window, BOOL enable) {
    DWORD thread = 0;
    bool was_disabled = false;
    {
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was_disabled = (w->style & WS_DISABLED) != 0;
        thread = w->thread;
    }
    // Nothing to change: disabling a disabled window compares true with true and returns TRUE,
    // with no message sent.
    if (was_disabled == !enable)
        return was_disabled ? TRUE : FALSE;
    // Sent while the window is still enabled, so it can end a capture or other mode before it
    // stops taking input.
    if (!enable)
        send(window, WM_CANCELMODE);
    {
        // The handler of WM_CANCELMODE may have destroyed the window, so it is looked up again
        // rather than kept from the first block.
        Lock lock(engine_mutex());
        WindowPtr w = engine().find(window);
        if (!w)
            return was_disabled ? TRUE : FALSE;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    sync_top_level(window);
    if (!enable) {
        // A disabled window gives up the keyboard focus.
        run_on_thread(thread, [window] {
            // Focus belongs to a thread, and GetFocus answers for the one that calls it, so this
            // runs on the window's own thread. A focused child loses the focus too, as its
            // disabled ancestor would otherwise keep receiving keys through it.
            HWND focus = GetFocus();
            if (focus && (focus == window || IsChild(window, focus)))
                set_focus_window(nullptr);
        });
    }
    // Comes after the style bit is changed, so a handler that calls IsWindowEnabled sees the new
    // state.
    send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled ? TRUE : FALSE;
}

// Creating and destroying windows, with their messages in the handheld's order.
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>

namespace platform::window {
namespace {

int or_zero(int value) {
    return value == CW_USEDEFAULT ? 0 : value;
}

void mark_destroying_locked(const WindowPtr& window) {
    window->destroying = true;
    for (HWND child : window->children)
        if (WindowPtr c = engine().find(child))
            mark_destroying_locked(c);
}

std::vector<HWND> children_of(HWND hwnd) {
    Lock lock(engine_mutex());
    WindowPtr w = engine().find(hwnd);
    return w ? w->children : std::vector<HWND>();
}

// WM_DESTROY goes to a window before its children.
void send_destroy(HWND hwnd) {
    send(hwnd, WM_DESTROY);
    for (HWND child : children_of(hwnd))
        send_destroy(child);
}

// WM_NCDESTROY goes to the children first; each window leaves the table after its message.
void finish(HWND hwnd) {
    for (HWND child : children_of(hwnd))
        finish(child);
    send(hwnd, WM_NCDESTROY);
    std::vector<HWND> registered;
    {
        Lock lock(engine_mutex());
        if (WindowPtr w = engine().find(hwnd))
            registered = drop_window_locked(w);
    }
    for (HWND handle : registered)
        server().remove_top_level(handle);
}

} // namespace
} // namespace platform::window

using namespace platform::window;

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
    const bool message_only = parent == HWND_MESSAGE;
    const bool child = (style & WS_CHILD) != 0 && !message_only;
    RECT area{};
    if (!child)
        area = server().work_area();
    auto window = std::make_shared<Window>();
    HWND hwnd;
    CREATESTRUCTW create{};
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        std::shared_ptr<WindowClass> cls = e.find_class(class_name);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        WindowPtr parent_window = message_only ? nullptr : e.find(parent);
        if (child && !parent_window) {
            SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (!child && parent && !message_only && !parent_window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (child) {
            x = or_zero(x);
            y = or_zero(y);
            width = or_zero(width);
            height = or_zero(height);
        } else {
            if (x == CW_USEDEFAULT) {
                x = area.left;
                y = area.top;
            }
            if (width == CW_USEDEFAULT) {
                width = std::max<int>(0, area.right - x);
                height = std::max<int>(0, area.bottom - y);
            }
        }
        width = std::max(0, width);
        height = std::max(0, height);

        window->thread = GetCurrentThreadId();
        window->serial = e.next_serial++;
        window->cls = cls;
        window->proc = cls->info.lpfnWndProc;
        window->style = (child ? style : style & ~WS_CHILD) & ~WS_VISIBLE;
        window->ex_style = ex_style;
        window->message_only = message_only;
        if (child)
            window->parent = parent;
        else if (parent_window)
            window->owner = root_of(parent_window)->handle;
        window->rect = RECT{x, y, x + width, y + height};
        window->text = text_of(window_name);
        window->instance = instance;
        window->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
        window->extra.assign(static_cast<std::size_t>(cls->info.cbWndExtra + 3) / 4, 0);
        hwnd = e.insert(window);
        if (!hwnd) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        ++cls->windows;
        if (child)
            parent_window->children.insert(parent_window->children.begin(), hwnd);
        e.own_queue();

        create.lpCreateParams = parameter;
        create.hInstance = instance;
        create.hMenu = menu;
        create.hwndParent = message_only ? nullptr : parent;
        create.cx = width;
        create.cy = height;
        create.x = x;
        create.y = y;
        create.style = static_cast<LONG>(style);
        create.lpszName = window_name;
        create.lpszClass = class_name;
        create.dwExStyle = ex_style;
    }
    if (!child && !message_only) {
        TopLevelInfo info;
        {
            Lock lock(engine_mutex());
            info = info_of_locked(*window);
        }
        if (!server().add_top_level(hwnd, info)) {
            // The window never existed for anyone but this thread, which sent it nothing yet.
            Lock lock(engine_mutex());
            if (WindowPtr w = engine().find(hwnd))
                drop_window_locked(w);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }

    if (send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    send(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if ((style & WS_VISIBLE) && !message_only && IsWindow(hwnd))
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND window) {
    std::vector<HWND> owned;
    bool visible = false;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        WindowPtr w = e.find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying)
            return TRUE;
        mark_destroying_locked(w);
        for (const WindowPtr& other : e.all_windows())
            if (other->owner == window && other->thread == w->thread)
                owned.push_back(other->handle);
        visible = (w->style & WS_VISIBLE) != 0;
    }
    for (HWND o : owned)
        DestroyWindow(o);
    if (visible)
        set_visible(window, false);
    else
        leave_window(window);
    HWND capture = GetCapture();
    if (capture && (capture == window || IsChild(window, capture)))
        ReleaseCapture();
    send_destroy(window);
    finish(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    {
        Lock lock(engine_mutex());
        if (engine().find(window))
            return TRUE;
    }
    return window && server().info(window) ? TRUE : FALSE;
}

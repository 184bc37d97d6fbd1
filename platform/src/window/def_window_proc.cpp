// The default handling of messages a window procedure passes on.
#include "engine.h"
#include "window_dc.h"

#include "../menu/track.h"

#include <algorithm>

using namespace platform::window;

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = nullptr;
        RECT client{};
        {
            Lock lock(engine_mutex());
            WindowPtr target = engine().find(window);
            if (!target || !target->cls)
                return 0;
            brush = target->cls->info.hbrBackground;
            client = client_rect(*target);
        }
        const WindowDcProvider* provider = window_dc_provider();
        if (!brush || !wparam || !provider || !provider->erase)
            return 0;
        return provider->erase(window, reinterpret_cast<HDC>(wparam), brush, client) ? 1 : 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SETTEXT: {
        {
            Lock lock(engine_mutex());
            WindowPtr target = engine().find(window);
            if (!target)
                return FALSE;
            target->text = text_of(reinterpret_cast<LPCWSTR>(lparam));
        }
        sync_top_level(window);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lparam);
        if (!buffer || wparam == 0)
            return 0;
        Lock lock(engine_mutex());
        WindowPtr target = engine().find(window);
        if (!target) {
            buffer[0] = 0;
            return 0;
        }
        const std::size_t count = std::min<std::size_t>(target->text.size(), wparam - 1);
        target->text.copy(buffer, count);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        Lock lock(engine_mutex());
        WindowPtr target = engine().find(window);
        return target ? static_cast<LRESULT>(target->text.size()) : 0;
    }
    case WM_ACTIVATE:
        // An activated window takes the focus unless its procedure placed it elsewhere.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam)) {
            HWND focus = GetFocus();
            if (focus != window && !IsChild(window, focus))
                SetFocus(window);
        }
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == window)
            ReleaseCapture();
        platform::menu::cancel_popup(window);
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) {
    return procedure ? procedure(window, message, wparam, lparam) : 0;
}

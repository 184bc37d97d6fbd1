// A Today item that misbehaves, for the shell's tests; what it does follows its registry name:
//   CrashOnPaint   its window ends the process when it paints
//   HangInEntry    its entry never returns
// Any other name is a plain item of 20 pixels.
#include "platform/gdi.h"
#include "platform/today.h"
#include "platform/window.h"

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

bool g_crash_on_paint = false;

LRESULT item_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        if (g_crash_on_paint)
            std::raise(SIGSEGV);
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_TODAYCUSTOM_QUERYREFRESHCACHE) {
        auto* item = reinterpret_cast<TODAYLISTITEM*>(wparam);
        const bool changed = item->cyp != 20;
        item->cyp = 20;
        return changed ? 1 : 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

extern "C" __attribute__((visibility("default"))) HWND ordinal_240(TODAYLISTITEM* item,
                                                                   HWND parent) {
    const std::u16string name = item->szName;
    if (name == u"HangInEntry")
        for (;;)
            ::pause();
    g_crash_on_paint = g_crash_on_paint || name == u"CrashOnPaint";
    WNDCLASSW wc{};
    wc.lpfnWndProc = item_procedure;
    wc.lpszClassName = u"BadTodayItem";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 240, 20,
                           parent, nullptr, nullptr, nullptr);
}

// Window classes: registered once per process under a name that compares without case.
#include "engine.h"
#include "platform/kernel.h"

#include <algorithm>

using namespace platform::window;

ATOM RegisterClassW(const WNDCLASSW* window_class) {
    if (!window_class || !window_class->lpszClassName ||
        IS_INTRESOURCE(window_class->lpszClassName) || !*window_class->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(engine_mutex());
    Engine& e = engine();
    if (e.find_class(window_class->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (e.next_atom == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->atom = e.next_atom++;
    cls->name = window_class->lpszClassName;
    cls->info = *window_class;
    cls->info.cbClsExtra = std::max(0, cls->info.cbClsExtra);
    cls->info.cbWndExtra = std::max(0, cls->info.cbWndExtra);
    if (window_class->lpszMenuName && !IS_INTRESOURCE(window_class->lpszMenuName))
        cls->menu_name = window_class->lpszMenuName;
    e.classes.push_back(cls);
    return cls->atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
    Lock lock(engine_mutex());
    Engine& e = engine();
    std::shared_ptr<WindowClass> cls = e.find_class(class_name);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    e.classes.erase(std::remove(e.classes.begin(), e.classes.end(), cls), e.classes.end());
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR class_name, LPWNDCLASSW window_class) {
    Lock lock(engine_mutex());
    std::shared_ptr<WindowClass> cls = engine().find_class(class_name);
    if (!cls || !window_class) {
        SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *window_class = cls->info;
    // The names stay valid while the class is registered.
    window_class->lpszClassName = cls->name.c_str();
    if (!cls->menu_name.empty())
        window_class->lpszMenuName = cls->menu_name.c_str();
    return TRUE;
}

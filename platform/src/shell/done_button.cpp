// The title bar's OK button and the shell's taskbar: the device shows the button for the window
// in front that carries WS_EX_CAPTIONOKBTN, and tells the taskbar of every change.
#include "../window/window_server.h"

#include "platform/errors.h"
#include "platform/shell.h"

BOOL SHDoneButton(HWND window, DWORD state) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (state != SHDB_SHOW && state != SHDB_HIDE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONG_PTR ex = GetWindowLongW(window, GWL_EXSTYLE);
    const LONG_PTR wanted = state == SHDB_SHOW ? (ex | LONG_PTR(WS_EX_CAPTIONOKBTN))
                                               : (ex & ~LONG_PTR(WS_EX_CAPTIONOKBTN));
    if (wanted != ex)
        SetWindowLongW(window, GWL_EXSTYLE, wanted);
    return TRUE;
}

BOOL RegisterTaskBar(HWND window) {
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    platform::window::server().register_taskbar(window);
    return TRUE;
}

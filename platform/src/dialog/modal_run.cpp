/*
 * Disables an owner window and pumps messages until a box or dialog is finished. The caller holds
 * an OwnerDisabled around run_modal and releases it before destroying its own window.
 */
#include "modal_run.h"

namespace platform::dialog {

HWND top_level_of(HWND window) {
    HWND top = window;
    while (top && (DWORD(GetWindowLongW(top, GWL_STYLE)) & WS_CHILD))
        top = GetParent(top);
    return top;
}

OwnerDisabled::OwnerDisabled(HWND owner) : owner_(top_level_of(owner)) {
    // An owner that is already disabled, perhaps by an outer box, is left so and is not enabled on
    // release.
    if (owner_ && IsWindowEnabled(owner_)) {
        EnableWindow(owner_, FALSE);
        disabled_ = true;
    }
}

void OwnerDisabled::release() {
    if (disabled_ && IsWindow(owner_))
        EnableWindow(owner_, TRUE);
    // Cleared so that the destructor does nothing after an explicit release.
    disabled_ = false;
}

bool run_modal(HWND window, const std::function<bool()>& finished,
               const std::function<bool(const MSG&)>& filter, window::OuterLoopMessages& keep) {
    // A pen held by a window under the box (the press that opened it) would keep the box's own
    // taps from it.
    const HWND capture = GetCapture();
    if (capture && capture != window && !IsChild(window, capture))
        ReleaseCapture();
    MSG message;
    while (!finished() && IsWindow(window)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // An error also ends the loop with true, so the caller must check whether it has an
        // answer.
        if (got == -1)
            break;
        if (keep.keep(message)) {
            if (keep.quit())
                return false;
            continue;
        }
        if (filter && filter(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

} // namespace platform::dialog

#pragma once
// The modal loop of a message box or a dialog, and the disabling of its owner around it.
#include "../window/modal_loop.h"
#include "platform/window.h"

#include <functional>

namespace platform::dialog {

// Disables the owner's top-level window while a box or dialog runs; enables it again (when it
// was enabled before and still exists) on release().
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner);
    ~OwnerDisabled() { release(); }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;
    void release();
    HWND window() const { return owner_; }

private:
    HWND owner_ = nullptr;
    bool disabled_ = false;
};

// Takes and dispatches messages until `finished` says so, the window has gone, or a WM_QUIT
// arrives. Messages for the loops outside are kept in `keep` (posted again when it goes), never
// handled here. `filter` sees every other message first and returns true for one it handled
// itself. False when the loop ended by a WM_QUIT.
bool run_modal(HWND window, const std::function<bool()>& finished,
               const std::function<bool(const MSG&)>& filter, window::OuterLoopMessages& keep);

// The top-level window of a window.
HWND top_level_of(HWND window);

} // namespace platform::dialog

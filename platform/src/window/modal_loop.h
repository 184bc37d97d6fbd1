#pragma once
// The rule every modal loop of the platform (popup menus, message boxes, dialogs, gestures)
// follows when it runs inside a program's own loop: a message it takes that is meant to end an
// outer loop is not handled but kept, and posted again, in the order taken, when it ends.
//
// Such messages are WM_QUIT (which also ends the modal loop itself: a box or dialog then ends as
// when dismissed), the end messages the program registered (RegisterEndModalMessage) posted to
// windows outside the loop, so each reaches the outer loop that waits for it, and the program's
// thread messages (no window, WM_USER and up), which only the program's own loop understands.
//
//     platform::window::OuterLoopMessages kept(loop_window);
//     while (running && GetMessageW(&m, nullptr, 0, 0) >= 0) {
//         if (kept.keep(m)) { if (kept.quit()) break; continue; }
//         ... handle or dispatch m ...
//     }
//     // leaving the scope posts the kept messages again
#include "platform/message.h"

#include <vector>

namespace platform::window {

class OuterLoopMessages {
public:
    // `loop_window`: the loop's own window; it, its children and the windows it owns (submenus)
    // are inside the loop.
    explicit OuterLoopMessages(HWND loop_window);
    ~OuterLoopMessages();
    OuterLoopMessages(const OuterLoopMessages&) = delete;
    OuterLoopMessages& operator=(const OuterLoopMessages&) = delete;

    // True when `message` (as GetMessageW returned it; WM_QUIT too) was kept: the loop must not
    // handle it.
    bool keep(const MSG& message);
    // A WM_QUIT was kept: the loop should end.
    bool quit() const { return quit_; }
    // Posts the kept messages again now (the destructor does it otherwise).
    void repost();

private:
    HWND loop_window_;
    std::vector<MSG> kept_;
    bool quit_ = false;
};

// Whether `window` is `loop_window`, one of its children, or a window it owns.
bool inside_loop(HWND loop_window, HWND window);

} // namespace platform::window

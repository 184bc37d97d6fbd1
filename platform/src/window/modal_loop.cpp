/*
 * Sorts the messages a nested loop takes into those it may handle and those meant for a loop
 * outside it. Programs add their end messages to one process-wide list under its own lock; keep()
 * consults that list together with the owner and parent chain of the message's window. Kept
 * messages wait in the object until repost(), which the destructor calls too, so the object must
 * live on the thread that runs the loop.
 */
#include "modal_loop.h"

#include "engine.h"
#include "platform/kernel.h"
#include "platform/message.h"

#include <algorithm>
#include <mutex>

namespace platform::window {

namespace {

std::mutex end_messages_lock;
std::vector<UINT> end_messages;

bool is_end_modal(UINT message) {
    std::lock_guard<std::mutex> hold(end_messages_lock);
    return std::find(end_messages.begin(), end_messages.end(), message) != end_messages.end();
}

} // namespace

bool inside_loop(HWND loop_window, HWND window) {
    if (!window || !loop_window)
        return false;
    Lock lock(engine_mutex());
    Engine& e = engine();
    WindowPtr w = e.find(window);
    // Climbs by owner from a top-level window and by parent from any other. The limit of 64 steps
    // ends the walk even if the links form a ring.
    for (int depth = 0; w && depth < 64; ++depth) {
        if (w->handle == loop_window)
            return true;
        w = e.find(w->top_level() ? w->owner : w->parent);
    }
    return false;
}

OuterLoopMessages::OuterLoopMessages(HWND loop_window) : loop_window_(loop_window) {}

OuterLoopMessages::~OuterLoopMessages() {
    repost();
}

bool OuterLoopMessages::keep(const MSG& message) {
    if (message.message == WM_QUIT) {
        kept_.push_back(message);
        quit_ = true;
        return true;
    }
    const bool thread_message = !message.hwnd && message.message >= WM_USER;
    // Other program messages (wake-ups of the program's scheduler, hand-overs) keep flowing.
    const bool outer_window =
        message.hwnd && is_end_modal(message.message) && !inside_loop(loop_window_, message.hwnd);
    if (thread_message || outer_window) {
        kept_.push_back(message);
        return true;
    }
    return false;
}

void OuterLoopMessages::repost() {
    std::vector<MSG> kept;
    // Emptied before posting, so the destructor posts nothing twice after an explicit call.
    kept.swap(kept_);
    for (const MSG& m : kept) {
        if (m.message == WM_QUIT)
            PostQuitMessage(int(m.wParam));
        else if (!m.hwnd)
            PostThreadMessageW(GetCurrentThreadId(), m.message, m.wParam, m.lParam);
        else
            PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
    }
}

} // namespace platform::window

BOOL RegisterEndModalMessage(UINT message) {
    if (message < WM_USER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(platform::window::end_messages_lock);
    auto& list = platform::window::end_messages;
    // Registering a number again succeeds and adds nothing.
    if (std::find(list.begin(), list.end(), message) == list.end())
        list.push_back(message);
    return TRUE;
}

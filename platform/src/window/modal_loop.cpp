#include "modal_loop.h"

#include "engine.h"
#include "platform/kernel.h"

namespace platform::window {

bool inside_loop(HWND loop_window, HWND window) {
    if (!window || !loop_window)
        return false;
    Lock lock(engine_mutex());
    Engine& e = engine();
    WindowPtr w = e.find(window);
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
    const bool outer_window = message.message >= WM_USER && message.message < WM_APP &&
                              message.hwnd && !inside_loop(loop_window_, message.hwnd);
    if (thread_message || outer_window) {
        kept_.push_back(message);
        return true;
    }
    return false;
}

void OuterLoopMessages::repost() {
    std::vector<MSG> kept;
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

/*
 * Boxes wait in a queue of the thread that posted them, and a message-only window on that thread
 * shows them when its wake-up message is dispatched. The way to show a box is shared by all
 * threads behind a mutex, while the queues need no lock because each is touched by its own thread
 * alone.
 */
#include "ui/controls/posted_message_box.h"

#include "platform/dialog.h"
#include "platform/window.h"

#include <deque>
#include <mutex>
#include <utility>

namespace ui {

namespace {

constexpr UINT kShowPending = WM_USER + 1;
constexpr char16_t kClassName[] = u"TalkmeshPostedBox";

struct PendingBox {
    HWND owner;
    std::u16string caption;
    std::u16string text;
};

// Windows end with their thread, and so do the boxes waiting there.
struct ThreadBoxes {
    HWND window = nullptr;
    std::deque<PendingBox> pending;
};
thread_local ThreadBoxes thread_boxes;

void platform_box(HWND owner, const std::u16string& caption, const std::u16string& text) {
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK);
}

std::mutex call_lock;
MessageBoxCall current_call = platform_box;

// Returns a copy, so the lock is free again before the box opens; a box held open under the lock
// would block every other thread that shows or replaces one.
MessageBoxCall box_call() {
    std::lock_guard<std::mutex> hold(call_lock);
    return current_call;
}

LRESULT posted_box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kShowPending)
        return DefWindowProcW(window, message, wparam, lparam);
    // A box's own loop may take the next wake-up and show the rest; each box leaves the queue
    // before it shows.
    while (!thread_boxes.pending.empty()) {
        PendingBox box = std::move(thread_boxes.pending.front());
        thread_boxes.pending.pop_front();
        // Fetched anew for each box, so a replacement made while one is open applies to the next.
        // With null the box is dropped, but the queue still empties.
        MessageBoxCall call = box_call();
        if (call)
            call(box.owner && IsWindow(box.owner) ? box.owner : nullptr, box.caption, box.text);
    }
    return 0;
}

HWND wake_window() {
    if (thread_boxes.window && IsWindow(thread_boxes.window))
        return thread_boxes.window;
    // The window class is registered once per process, while each thread makes its own window.
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = posted_box_proc;
        window_class.lpszClassName = kClassName;
        RegisterClassW(&window_class);
    });
    thread_boxes.window =
        CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return thread_boxes.window;
}

} // namespace

MessageBoxCall set_message_box_call(MessageBoxCall call) {
    std::lock_guard<std::mutex> hold(call_lock);
    return std::exchange(current_call, call);
}

void show_message_box(HWND owner, const std::u16string& caption, const std::u16string& text) {
    if (MessageBoxCall call = box_call())
        call(owner, caption, text);
}

void post_message_box(HWND owner, const std::u16string& caption, const std::u16string& text) {
    HWND window = wake_window();
    if (!window)
        return;
    thread_boxes.pending.push_back({owner, caption, text});
    // One wake-up drains the whole queue, so only the box that finds it empty posts one. While a
    // box is showing it has already left the queue, so a new one posts again.
    if (thread_boxes.pending.size() == 1)
        PostMessageW(window, kShowPending, 0, 0);
}

} // namespace ui

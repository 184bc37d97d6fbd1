#pragma once
// The window engine's state: the window table, the classes and one message queue per thread.
//
// Everything here is guarded by one lock, the kernel's wait lock, so that a thread blocked in
// GetMessageW waits on the same condition as every other wait and is woken by the test clock.
// Window procedures, callbacks and the window server are only ever called without the lock.
#include "../kernel/handle_slots.h"
#include "../kernel/handle_table.h"
#include "platform/window.h"
#include "window_server.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace platform::window {

using Lock = std::unique_lock<std::mutex>;
class QueueSource;

struct WindowClass {
    ATOM atom = 0;
    std::u16string name;
    std::u16string menu_name;
    WNDCLASSW info{}; // its name pointers are set when it is read out
    int windows = 0;
};

struct Window {
    HWND handle = nullptr;
    DWORD thread = 0;
    std::uint64_t serial = 0; // creation order
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;      // of a WS_CHILD window
    HWND owner = nullptr;       // of an owned top-level window
    std::vector<HWND> children; // topmost first
    RECT rect{};                // in the parent's client area; on the screen for a top-level one
    std::u16string text;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR user_data = 0;
    std::vector<LONG_PTR> extra; // one value per 4-byte slot of the class
    bool message_only = false;
    bool destroying = false;
    bool hidden_with_owner = false; // hidden when its owner was minimised
    RECT update{};                  // bounds of the update region, client coordinates
    bool erase = false;

    bool top_level() const { return !(style & WS_CHILD); }
    LONG width() const { return rect.right - rect.left; }
    LONG height() const { return rect.bottom - rect.top; }
};
using WindowPtr = std::shared_ptr<Window>;

// A message sent from another thread, or engine work that must run on the queue's thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    std::function<void()> task;
    LRESULT result = 0;
    bool started = false;
    bool done = false;
    bool failed = false; // the window or its thread went before the message ran
};
using SentPtr = std::shared_ptr<SentMessage>;

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    std::uint64_t due = 0; // on the 64-bit platform clock, so long intervals never wrap
    std::uint64_t seq = 0; // ties in due time go in the order timers were set
    bool operator<(const Timer& other) const {
        return std::tie(due, seq) < std::tie(other.due, other.seq);
    }
};

struct Queue {
    DWORD thread = 0;
    bool alive = true;
    std::deque<SentPtr> sent;
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;
    std::deque<MSG> input;
    std::map<std::uint64_t, HWND> paint; // windows with an update region, by creation order
    std::set<Timer> timers;              // ordered by due time
    std::uint64_t timer_seq = 0;
    UINT_PTR next_thread_timer = 0x7FFF;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] = {};
    // The result of the last composition typed into a window of this thread.
    std::u16string composition;
    // The thread waits in a retrieval or a send with nothing it could take.
    bool waiting = false;
    // What its thread waits on: woken by what is queued for it, and by every wider change.
    std::condition_variable changed;
    // Descriptors its waits also watch (queue_source.h). Such a wait polls them with `wake_fd`,
    // an eventfd that stands in for `changed` while `polling`.
    std::vector<std::shared_ptr<QueueSource>> sources;
    int wake_fd = -1;
    std::atomic<bool> polling{false};

    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    ~Queue();
};
using QueuePtr = std::shared_ptr<Queue>;

// Handles carry the process's handle space from this bit up.
inline constexpr std::uintptr_t kHandleSpaceShift = 22;

class Engine {
public:
    // All members are used with the lock held.
    WindowPtr find(HWND handle) const;
    HWND insert(WindowPtr window);
    void erase(HWND handle);
    std::vector<WindowPtr> all_windows() const;

    QueuePtr queue_of(DWORD thread) const;
    // The calling thread's queue, made on first use.
    Queue& own_queue();
    Queue* own_queue_if_any() const;

    std::shared_ptr<WindowClass> find_class(LPCWSTR name_or_atom) const;

    // Handles made from now on carry `space`; new slots start at a generation derived from
    // `first_generation`, so a handle of a process that went is unlikely to name a new window.
    void set_handle_space(std::uint32_t space, std::uint32_t first_generation);

    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
    std::uint64_t next_serial = 1;
    std::unordered_map<DWORD, QueuePtr> queues;

    // Input as it arrives (not as threads take it).
    BYTE async_keys[256] = {};
    POINT cursor{};
    HWND last_click_window = nullptr;
    std::uint64_t last_click_time = 0;
    POINT last_click_point{};

private:
    // Handles: space << 22 | generation << 12 | slot + 1, below 2^30, so they never reach the
    // values the calls reserve (HWND_MESSAGE, HWND_TOPMOST, ...). The space is the process's share
    // of the device's handles (0 without a device), so a handle names one window among all
    // processes.
    HandleSlots<Window, 12, kHandleSpaceShift - 12> slots_;
    std::uintptr_t handle_space_ = 0;
};

Engine& engine();
std::mutex& engine_mutex();
// Wakes every thread that waits on the engine or a kernel object; with the lock held.
void wake_locked();

// ---- helpers, with the lock held ----
bool names_equal(const std::u16string& a, const std::u16string& b);
std::u16string text_of(LPCWSTR text);
// The top-level window at the end of the parent chain.
WindowPtr root_of(const WindowPtr& window);
bool is_descendant(HWND ancestor, HWND window); // a child, grandchild, ... of ancestor
POINT screen_origin(const Window& window);
bool visible_chain(const Window& window);
bool enabled_chain(const Window& window);
RECT client_rect(const Window& window);
TopLevelInfo info_of_locked(const Window& window);
// Adds to the update region (clipped to the client area) and lists the window for WM_PAINT.
void invalidate_locked(Window& window, const RECT* rect, bool erase);
// Drops a window's pending messages, timers and paint; messages sent to it fail.
void purge_window_locked(HWND handle);
// Drops a window and its children from the table without a message; returns the registered
// top-level windows that went, for the server.
std::vector<HWND> drop_window_locked(const WindowPtr& window);
// The deepest visible window under a screen point, searching the top-level windows in order.
WindowPtr hit_test_locked(const std::vector<HWND>& order, POINT screen);
// Queues engine work for a thread, run inside its next retrieval before anything else.
void post_task_locked(Queue& queue, std::function<void()> task);
// Handles one message sent to the calling thread; false when none waits.
bool handle_one_sent_locked(Lock& lock);
// The calling thread, with nothing it could take, waits for a change: until `deadline_ms` (on
// the platform clock) at the latest when one is given, unless the test clock runs, which wakes
// every wait itself. Meanwhile the thread counts as waiting for process_idle_locked.
void wait_for_change_locked(Lock& lock, Queue& queue, std::optional<std::uint64_t> deadline_ms);
// The same wait for a queue with sources: it polls them and pumps those that are ready.
void wait_with_sources_locked(Lock& lock, Queue& queue, std::optional<std::uint64_t> deadline_ms);
// Wakes a wait that polls, when one is under way.
void wake_polling(Queue& queue);
// Wakes only the thread of `queue`, for something queued for it alone: a busy thread's posts
// and timers to itself then wake nobody else.
void wake_queue_locked(Queue& queue);
// The same after a change made under the lock, once it is let go; the caller keeps the queue.
void wake_queue(Queue& queue);
// Every thread of the process that has windows waits for input, and nothing is queued, due or
// left to paint.
bool process_idle_locked();
// When the thread of `queue` must wake for its timers (nothing without timers). A timer may wait
// a little past its due time (an eighth of its interval, at most 250 ms) for others due soon
// after it, so that timers set apart expire in one wake-up and then stay together. On the test
// clock every timer wakes at its due time.
std::optional<std::uint64_t> timer_wake_locked(const Queue& queue);

// ---- helpers, without the lock ----
// Calls the window's procedure on this thread.
LRESULT call_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// SendMessageW with flags and a time-out; false when the send failed or timed out.
bool send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                  UINT timeout_ms, LRESULT* result);
LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
// Runs `task` on `thread`: at once when that is the calling thread, else queued.
void run_on_thread(DWORD thread, std::function<void()> task);
// Always queued, even for the calling thread.
void post_task(DWORD thread, std::function<void()> task);
// Tells the server about a top-level window's current state.
void sync_top_level(HWND window);

// Visibility without WM_SHOWWINDOW (SetWindowPos, destruction); hiding hands on the focus and
// the activation.
void set_visible(HWND window, bool visible);
// After a window was hidden, minimised or is about to go: the focus leaves it and, when it was
// active, another window is activated. Runs on the window's thread.
void leave_window(HWND window);

// ---- activation and focus, on the calling thread ----
// Makes `top` (a top-level window of this thread, or null) the active window and the foreground:
// WM_ACTIVATE to the old one, then to the new one, then the focus moves into it.
void activate(HWND top, WORD state);
// Activates `top` on its own thread; the previous foreground thread lets go of its window.
void request_foreground(HWND top, WORD state, bool defer);
// Moves this thread's focus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one.
HWND set_focus_window(HWND window);

} // namespace platform::window

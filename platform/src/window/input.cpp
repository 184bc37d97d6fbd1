// Pen and key input: into the queue of the window that gets it, and the key state.
#include "../kernel/clock.h"
#include "engine.h"
#include "platform/imm.h"
#include "platform/kernel.h"
#include "platform/window_test_hooks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace platform::window {
namespace {

constexpr std::uint64_t kDoubleClickMs = 500;
constexpr LONG kDoubleClickDistance = 4;

// In a key's byte, bit 0x80 means held down.
bool key_down(const BYTE* keys, int vk) {
    return (keys[vk] & 0x80) != 0;
}

// Bit 0x01 is a toggle that flips on a press only, so a repeated down of a held key must leave it
// alone. A byte of 0x00 becomes 0x81 on the first press, stays 0x81 on a repeat and becomes 0x01
// on release.
void note_async_key(BYTE* keys, UINT vk, bool down) {
    const auto k = static_cast<BYTE>(vk & 0xFF);
    if (down) {
        if (!(keys[k] & 0x80))
            keys[k] ^= 0x01;
        keys[k] |= 0x80;
    } else {
        keys[k] &= static_cast<BYTE>(~0x80);
    }
}

// The capture of the foreground thread, else any capture in the process.
WindowPtr capture_locked(HWND foreground) {
    Engine& e = engine();
    if (WindowPtr f = e.find(foreground))
        if (QueuePtr q = e.queue_of(f->thread))
            if (WindowPtr c = e.find(q->capture))
                return c;
    for (auto& [thread, queue] : e.queues)
        if (WindowPtr c = e.find(queue->capture))
            return c;
    return nullptr;
}

// Keys go to the focus of the foreground window's thread, else to that window itself.
WindowPtr key_target_locked(HWND foreground) {
    Engine& e = engine();
    WindowPtr f = e.find(foreground);
    if (!f)
        return nullptr;
    if (QueuePtr q = e.queue_of(f->thread)) {
        if (WindowPtr focus = e.find(q->focus))
            return focus;
        // A thread without a live focus window falls back to its active window before the
        // foreground window itself is used.
        if (WindowPtr active = e.find(q->active))
            return active;
    }
    return f;
}

std::atomic<KeyRouter> g_key_router{nullptr};

// The caller holds the engine lock. A target whose thread has no queue drops the message silently.
void push_input_locked(const WindowPtr& target, const MSG& message) {
    if (QueuePtr queue = engine().queue_of(target->thread)) {
        queue->input.push_back(message);
        wake_queue_locked(*queue);
    }
}

} // namespace

// The release store pairs with the acquire load in deliver_key; null turns routing off.
void set_key_router(KeyRouter router) {
    g_key_router.store(router, std::memory_order_release);
}

// The server is asked before the engine lock is taken, target and message are worked out under it,
// and a foreground change happens between two holds of it. A null `top_level` lets the hit test
// search the server's list of top-level windows.
void deliver_pen(HWND top_level, UINT message, POINT screen) {
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP && message != WM_MOUSEMOVE)
        return;
    const std::vector<HWND> order =
        top_level ? std::vector<HWND>{top_level} : server().top_levels();
    const HWND foreground = server().foreground();
    HWND activate_root = nullptr;
    MSG m{};
    WindowPtr target;
    {
        Lock lock(engine_mutex());
        Engine& e = engine();
        e.cursor = screen;
        // The button state changes before a target is sought, so GetAsyncKeyState sees a press
        // that hits no window.
        if (message != WM_MOUSEMOVE)
            note_async_key(e.async_keys, VK_LBUTTON, message == WM_LBUTTONDOWN);
        target = capture_locked(foreground);
        // A captured target skips the hit test and the disabled check, and its press activates
        // nothing.
        const bool captured = target != nullptr;
        if (!target) {
            target = hit_test_locked(order, screen);
            // Input on a disabled window goes nowhere.
            if (!target || !enabled_chain(*target))
                return;
        }
        UINT kind = message;
        if (message == WM_LBUTTONDOWN) {
            const std::uint64_t now = now_ms();
            // Presses at 1000 ms on (10, 10) and at 1400 ms on (13, 8) make a double click: 400 ms
            // apart, 3 and 2 units off. A second press at (15, 10) is 5 units off and counts as a
            // new first press.
            const bool double_click =
                (target->cls->info.style & CS_DBLCLKS) && e.last_click_window == target->handle &&
                now - e.last_click_time <= kDoubleClickMs &&
                std::labs(screen.x - e.last_click_point.x) <= kDoubleClickDistance &&
                std::labs(screen.y - e.last_click_point.y) <= kDoubleClickDistance;
            if (double_click) {
                kind = WM_LBUTTONDBLCLK;
                // Forgetting the window makes a third quick press a single one again, which can
                // start another pair.
                e.last_click_window = nullptr;
            } else {
                e.last_click_window = target->handle;
                e.last_click_time = now;
                e.last_click_point = screen;
            }
            // A press on a window that is not in front brings it to the front first.
            WindowPtr root = root_of(target);
            // Only noted here: request_foreground runs further down, after the lock is released.
            if (!captured && root && root->handle != foreground && !root->message_only &&
                !(root->ex_style & WS_EX_NOACTIVATE))
                activate_root = root->handle;
        }
        WPARAM keys = 0;
        // The state was updated above, so a press carries MK_LBUTTON and a release does not.
        if (key_down(e.async_keys, VK_LBUTTON))
            keys |= MK_LBUTTON;
        if (key_down(e.async_keys, VK_SHIFT))
            keys |= MK_SHIFT;
        if (key_down(e.async_keys, VK_CONTROL))
            keys |= MK_CONTROL;
        const POINT origin = screen_origin(*target);
        // The position is relative to the target: screen (120, 80) with origin (100, 50) gives
        // (20, 30). Under capture the point may lie left of or above the origin, which gives
        // negative values.
        m = MSG{target->handle, kind,  keys, MAKELPARAM(screen.x - origin.x, screen.y - origin.y),
                GetTickCount(), screen};
    }
    if (activate_root)
        request_foreground(activate_root, WA_CLICKACTIVE, true);
    Lock lock(engine_mutex());
    // The lock was free during the activation, so the window may be gone by now; it is looked up
    // again before anything is queued.
    if (engine().find(m.hwnd))
        push_input_locked(target, m);
}

void deliver_key(UINT virtual_key, bool down) {
    const HWND foreground = server().foreground();
    Lock lock(engine_mutex());
    Engine& e = engine();
    // Must be read before note_async_key changes it, as bit 30 reports the state before this
    // event.
    const bool was_down = key_down(e.async_keys, static_cast<int>(virtual_key & 0xFF));
    note_async_key(e.async_keys, virtual_key, down);
    WindowPtr target = key_target_locked(foreground);
    if (!target)
        return;
    // The router runs with the engine lock held. If the handle it returns names no window, the key
    // stays with the target found above.
    if (KeyRouter router = g_key_router.load(std::memory_order_acquire))
        if (WindowPtr root = root_of(target))
            if (WindowPtr taker = e.find(router(root->handle, virtual_key & 0xFF)))
                target = taker;
    // Repeat count 1; bit 30: the key was down before; bit 31: released.
    DWORD flags = 1;
    // A first press gives 0x00000001, a repeat 0x40000001 and a release 0xC0000001.
    if (down ? was_down : true)
        flags |= 1u << 30;
    if (!down)
        flags |= 1u << 31;
    push_input_locked(target, MSG{target->handle, down ? UINT(WM_KEYDOWN) : UINT(WM_KEYUP),
                                  virtual_key & 0xFF, static_cast<LPARAM>(flags), GetTickCount(),
                                  e.cursor});
}

void deliver_char(WCHAR character) {
    const HWND foreground = server().foreground();
    Lock lock(engine_mutex());
    WindowPtr target = key_target_locked(foreground);
    if (!target)
        return;
    push_input_locked(target, MSG{target->handle, WM_CHAR, static_cast<WPARAM>(character), 1,
                                  GetTickCount(), engine().cursor});
}

void deliver_composition(const std::u16string& text) {
    const HWND foreground = server().foreground();
    Lock lock(engine_mutex());
    WindowPtr target = key_target_locked(foreground);
    if (!target)
        return;
    // The text is stored before the message is queued, so whoever handles WM_IME_COMPOSITION finds
    // it through ImmGetCompositionStringW. The queue holds one text; a new one replaces it.
    if (QueuePtr queue = engine().queue_of(target->thread))
        queue->composition = text;
    push_input_locked(target, MSG{target->handle, WM_IME_COMPOSITION, 0, GCS_RESULTSTR,
                                  GetTickCount(), engine().cursor});
}

} // namespace platform::window

using namespace platform::window;

HIMC ImmGetContext(HWND window) {
    Lock lock(engine_mutex());
    WindowPtr w = engine().find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The context is the thread's: it names the window it was asked for.
    return reinterpret_cast<HIMC>(w->handle);
}

// There is nothing to free, since a context is the window's handle under another type; the call
// only checks that the two belong together.
BOOL ImmReleaseContext(HWND window, HIMC context) {
    return window && reinterpret_cast<HWND>(context) == window ? TRUE : FALSE;
}

// Sizes are in bytes and no terminator is written. For a text of 3 units a null buffer or zero
// size returns 6, and a buffer of 5 bytes gets 2 whole units and returns 4.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD size) {
    Lock lock(engine_mutex());
    WindowPtr w = engine().find(reinterpret_cast<HWND>(context));
    if (!w || index != GCS_RESULTSTR)
        return 0;
    QueuePtr queue = engine().queue_of(w->thread);
    if (!queue)
        return 0;
    const std::u16string& text = queue->composition;
    const DWORD needed = DWORD(text.size() * sizeof(char16_t));
    if (!buffer || size == 0)
        return LONG(needed);
    const std::size_t units = std::min<std::size_t>(text.size(), size / sizeof(char16_t));
    text.copy(static_cast<char16_t*>(buffer), units);
    return LONG(units * sizeof(char16_t));
}

// Reads the calling thread's own key state, which moves as that thread removes input from its
// queue, so it can lag behind GetAsyncKeyState.
SHORT GetKeyState(int virtual_key) {
    Lock lock(engine_mutex());
    Queue* queue = engine().own_queue_if_any();
    if (!queue || virtual_key < 0 || virtual_key > 255)
        return 0;
    const BYTE k = queue->keys[virtual_key];
    // A held key with its toggle set, 0x81, comes out as 0x8001, which is negative as a SHORT.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtual_key) {
    Lock lock(engine_mutex());
    if (virtual_key < 0 || virtual_key > 255)
        return 0;
    return (engine().async_keys[virtual_key] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

void PlatformTest_Pen(UINT message, int x, int y) {
    deliver_pen(nullptr, message, POINT{x, y});
}

void PlatformTest_Key(UINT virtual_key, BOOL down) {
    deliver_key(virtual_key, down != 0);
}

void PlatformTest_Char(WCHAR character) {
    deliver_char(character);
}

void PlatformTest_Composition(LPCWSTR text) {
    deliver_composition(text ? std::u16string(text) : std::u16string());
}

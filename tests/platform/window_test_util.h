/*
 * Records window messages as they arrive and lets a test answer them with its own handlers. The
 * window procedure notes each message in one process-wide journal, asks it for a handler, and
 * falls back to DefWindowProcW when there is none or it gives no value. Tests then compare the
 * journal with the order they expect. The journal is shared by all threads and guarded by a lock,
 * so windows on other threads can use it too. The fixture registers the classes and clears the
 * journal before a case, and must clear it again before destroying the windows.
 */
#pragma once
// Test windows that record every message they get, in the order they get it, and a fixture that
// runs each case on the test clock and cleans up the windows and the queue afterwards.
#include "platform/kernel.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "platform/window_test_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    DWORD thread;
};

// Handles a message when it returns a value; otherwise the message goes to DefWindowProcW.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class Journal {
public:
    // The journal is allocated once and never deleted, so no destructor runs at exit while a
    // window procedure might still use it.
    static Journal& get() {
        static Journal* j = new Journal;
        return *j;
    }
    void record(const Seen& seen) {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.push_back(seen);
    }
    // Returns a copy, so callers can go through it without the lock while other threads go on
    // recording.
    std::vector<Seen> all() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_;
    }
    // Drops the handlers and the fallback too, so a test that clears the journal midway has to set
    // its handlers again.
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.clear();
        handlers_.clear();
        fallback_ = nullptr;
    }
    void on(HWND window, Handler handler) {
        std::lock_guard<std::mutex> guard(lock_);
        handlers_[window] = std::move(handler);
    }
    // For every window without a handler of its own (windows being created included).
    void on_any(Handler handler) {
        std::lock_guard<std::mutex> guard(lock_);
        fallback_ = std::move(handler);
    }
    // Returns a copy, so the handler runs after the lock is released. A handler may send messages
    // or read the journal, which takes the same non-recursive lock and would deadlock if it were
    // still held. The result is empty when neither a handler nor a fallback is set.
    Handler handler_for(HWND window) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = handlers_.find(window);
        return it != handlers_.end() ? it->second : fallback_;
    }

private:
    std::mutex lock_;
    std::vector<Seen> seen_;
    std::map<HWND, Handler> handlers_;
    Handler fallback_;
};

inline LRESULT test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Recording comes first, so a message is listed ahead of any that its handler causes, and a
    // handler can already find its own message in the journal.
    Journal::get().record(Seen{window, message, wparam, lparam, GetCurrentThreadId()});
    if (Handler handler = Journal::get().handler_for(window))
        if (std::optional<LRESULT> result = handler(window, message, wparam, lparam))
            return *result;
    return DefWindowProcW(window, message, wparam, lparam);
}

inline constexpr const char16_t* kTestClass = u"TestWindow";
inline constexpr const char16_t* kPlainClass = u"PlainTestWindow"; // without CS_DBLCLKS

inline void register_test_classes() {
    // A static local is initialized once even when several threads arrive together, so worker
    // threads can call this freely and the classes are registered a single time.
    static const bool done = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = test_window_proc;
        wc.cbWndExtra = 8;
        wc.lpszClassName = kTestClass;
        RegisterClassW(&wc);
        wc.style = 0;
        wc.lpszClassName = kPlainClass;
        RegisterClassW(&wc);
        return true;
    }();
    (void)done;
}

// Looks in the table first, then names the range from WM_USER up to but not including WM_APP by
// its offset, so WM_USER + 33 gives "USER+33". Other numbers come out as "#" and the decimal
// value.
inline std::string name_of(UINT message) {
    static const std::pair<UINT, const char*> kNames[] = {
        {WM_CREATE, "CREATE"},
        {WM_DESTROY, "DESTROY"},
        {WM_NCDESTROY, "NCDESTROY"},
        {WM_MOVE, "MOVE"},
        {WM_SIZE, "SIZE"},
        {WM_ACTIVATE, "ACTIVATE"},
        {WM_SETFOCUS, "SETFOCUS"},
        {WM_KILLFOCUS, "KILLFOCUS"},
        {WM_ENABLE, "ENABLE"},
        {WM_SHOWWINDOW, "SHOWWINDOW"},
        {WM_PAINT, "PAINT"},
        {WM_ERASEBKGND, "ERASEBKGND"},
        {WM_CLOSE, "CLOSE"},
        {WM_TIMER, "TIMER"},
        {WM_KEYDOWN, "KEYDOWN"},
        {WM_KEYUP, "KEYUP"},
        {WM_CHAR, "CHAR"},
        {WM_MOUSEMOVE, "MOUSEMOVE"},
        {WM_LBUTTONDOWN, "LBUTTONDOWN"},
        {WM_LBUTTONUP, "LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "LBUTTONDBLCLK"},
        {WM_CAPTURECHANGED, "CAPTURECHANGED"},
        {WM_CANCELMODE, "CANCELMODE"},
        {WM_QUIT, "QUIT"},
    };
    for (const auto& [number, name] : kNames)
        if (number == message)
            return name;
    if (message >= WM_USER && message < WM_APP)
        return "USER+" + std::to_string(message - WM_USER);
    return "#" + std::to_string(message);
}

// The names of the messages `window` got (every window when null), limited to `kinds` when
// given.
inline std::vector<std::string> seen(HWND window, std::vector<UINT> kinds = {}) {
    std::vector<std::string> names;
    for (const Seen& s : Journal::get().all()) {
        if (window && s.hwnd != window)
            continue;
        if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), s.message) == kinds.end())
            continue;
        names.push_back(name_of(s.message));
    }
    return names;
}

inline std::vector<Seen> seen_of(HWND window, UINT message) {
    std::vector<Seen> list;
    for (const Seen& s : Journal::get().all())
        if (s.hwnd == window && s.message == message)
            list.push_back(s);
    return list;
}

// Runs each case on the test clock; destroys what the case left and empties the queue.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Time starts at 1000 and then moves only when a test advances it, so timers do not depend
        // on how fast the machine runs.
        PlatformTest_UseTestClock(1000);
        register_test_classes();
        Journal::get().clear();
    }
    void TearDown() override {
        // This has to come before the windows are destroyed: handlers often capture locals of the
        // test body, which no longer exist, and destroying a window sends it messages.
        Journal::get().clear();
        // Going backwards destroys children before the parents made earlier. The IsWindow check
        // skips windows that the test has already destroyed.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (IsWindow(*it))
                DestroyWindow(*it);
        MSG m;
        // Messages are removed without being dispatched, which also discards a leftover quit that
        // would end the next case's loop.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        // Keys that a test left pressed are released so that the next case starts with none down.
        // The releases can queue new messages, hence the second drain below.
        for (int vk = 0; vk < 256; ++vk)
            if (GetAsyncKeyState(vk) & 0x8000)
                PlatformTest_Key(UINT(vk), FALSE);
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        PlatformTest_UseRealClock();
    }

    // The rectangle holds edges, not a size: the default 0,30 to 100,130 gives a window 100 wide
    // and 100 high. A window that was created is kept for TearDown; on failure the caller gets
    // null and nothing is stored.
    HWND make(DWORD style, HWND parent = nullptr, RECT rect = RECT{0, 30, 100, 130},
              const char16_t* text = u"test", const char16_t* cls = kTestClass) {
        HWND w = CreateWindowExW(0, cls, text, style, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
        if (w)
            created_.push_back(w);
        return w;
    }

    // Takes and dispatches what is waiting, as a message loop would, without blocking.
    void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }

    std::vector<HWND> created_;
};

} // namespace window_test

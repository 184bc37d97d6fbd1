// The window server of a process without a device: the top-level list, z-order and foreground
// of this process only, and the screen the device's settings describe (tests may set another).
#include "device_window_server.h"
#include "platform/kernel.h"
#include "platform/system.h"
#include "platform/window_test_hooks.h"
#include "window_server.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace platform::window {
namespace {

// Every access to the state goes through lock_, which is separate from the engine's lock. The
// public methods take it and the _locked helpers expect it held, so a helper must not call a
// public method.
class InProcessServer : public WindowServer {
public:
    bool add_top_level(HWND window, const TopLevelInfo& info) override {
        std::lock_guard<std::mutex> guard(lock_);
        // A new window starts in front and settles into its band: adding an ordinary B to T
        // (topmost), A gives B, T, A and then T, B, A.
        order_.insert(order_.begin(), window);
        topmost_[window] = (info.ex_style & WS_EX_TOPMOST) != 0;
        settle_locked();
        return true;
    }
    void update_top_level(HWND window, const TopLevelInfo& info) override {
        std::lock_guard<std::mutex> guard(lock_);
        // A changed style moves the window only between bands. With T (topmost), A, B, making B
        // topmost gives T, B, A.
        topmost_[window] = (info.ex_style & WS_EX_TOPMOST) != 0;
        settle_locked();
    }
    void remove_top_level(HWND window) override {
        std::lock_guard<std::mutex> guard(lock_);
        order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
        topmost_.erase(window);
        // No successor is chosen here; leave_window does that on the window's thread.
        if (foreground_ == window)
            foreground_ = nullptr;
    }
    std::vector<HWND> top_levels() override {
        std::lock_guard<std::mutex> guard(lock_);
        return order_;
    }
    // With no answer for any handle, SetForegroundWindow fails for windows the engine does not
    // know.
    std::optional<TopLevelInfo> info(HWND) override { return std::nullopt; }

    void place(HWND window, HWND insert_after) override {
        std::lock_guard<std::mutex> guard(lock_);
        place_locked(window, insert_after);
    }
    HWND foreground() override {
        std::lock_guard<std::mutex> guard(lock_);
        return foreground_;
    }
    void set_foreground(HWND window) override {
        std::lock_guard<std::mutex> guard(lock_);
        // An unlisted window is ignored and the foreground stays, while null clears it.
        if (window && std::find(order_.begin(), order_.end(), window) == order_.end())
            return;
        foreground_ = window;
        if (window)
            place_locked(window, nullptr);
    }

    // There are no other processes.
    bool post(HWND, UINT, WPARAM, LPARAM) override {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    bool send(HWND, UINT, WPARAM, LPARAM, UINT, UINT, LRESULT*) override {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    bool show(HWND, int) override { return false; }
    void capture_changed(HWND) override {}

    void set_input_panel(bool up) override {
        // The list is copied under the lock and the messages are posted after it is released, so a
        // post that comes back to this server cannot deadlock on lock_.
        std::vector<HWND> windows;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Windows are told only of a real change, not of each call.
            if (input_panel_up_ == up)
                return;
            input_panel_up_ = up;
            windows = order_;
        }
        for (HWND window : windows)
            PostMessageW(window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    }
    bool input_panel_up() override {
        std::lock_guard<std::mutex> guard(lock_);
        return input_panel_up_;
    }
    void type_characters(const std::u16string& text) override {
        // Goes by UTF-16 unit, so a character outside the basic plane is delivered as two
        // surrogates.
        for (char16_t c : text)
            deliver_char(c);
    }

    RECT screen() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (screen_)
                return *screen_;
        }
        return display_screen();
    }

    void set_screen(int width, int height) {
        std::lock_guard<std::mutex> guard(lock_);
        // Negative sizes become 0: -5 by 320 gives a screen 0 wide and 320 high.
        screen_ = RECT{0, 0, std::max(0, width), std::max(0, height)};
    }

private:
    void place_locked(HWND window, HWND insert_after) {
        auto it = std::find(order_.begin(), order_.end(), window);
        if (it == order_.end())
            return;
        order_.erase(it);
        if (insert_after == reinterpret_cast<HWND>(1)) { // HWND_BOTTOM
            order_.push_back(window);
        } else {
            // The window is already out of the list, so with A, B, C, placing C after A gives A,
            // C, B. An `insert_after` that is not listed, such as null (HWND_TOP), puts it in
            // front; settling then returns it to its own band.
            auto after = std::find(order_.begin(), order_.end(), insert_after);
            order_.insert(after == order_.end() ? order_.begin() : std::next(after), window);
        }
        settle_locked();
    }

    // WS_EX_TOPMOST windows stay above the others, each band keeping its order.
    void settle_locked() {
        auto topmost = [this](HWND w) {
            auto it = topmost_.find(w);
            return it != topmost_.end() && it->second;
        };
        // The sort must be stable, since the order within a band is the z-order itself.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](HWND a, HWND b) { return topmost(a) && !topmost(b); });
    }

    std::mutex lock_;
    std::vector<HWND> order_; // topmost first
    std::map<HWND, bool> topmost_;
    bool input_panel_up_ = false;
    // Either null or a window in order_: set_foreground refuses others and remove_top_level clears
    // it.
    HWND foreground_ = nullptr;
    std::optional<RECT> screen_; // set by tests; else the display's
};

InProcessServer& in_process_server() {
    // Never deleted, so references to it stay valid while static objects are destroyed at exit.
    static InProcessServer* s = new InProcessServer;
    return *s;
}

std::atomic<WindowServer*> g_server{nullptr};

} // namespace

WindowServer& server() {
    // The first question about windows decides: the device's server when a device answers (or
    // may be started), else this process's own.
    static std::once_flag chosen;
    // The exchange succeeds only while no server is set, so one installed earlier through
    // set_server is kept.
    std::call_once(chosen, [] {
        if (WindowServer* device = connect_device_server()) {
            WindowServer* expected = nullptr;
            g_server.compare_exchange_strong(expected, device, std::memory_order_acq_rel);
        }
    });
    WindowServer* s = g_server.load(std::memory_order_acquire);
    return s ? *s : in_process_server();
}

WindowServer* set_server(WindowServer* s) {
    // The in-process server is returned in place of null, so the caller always has a server to put
    // back.
    WindowServer* previous = g_server.exchange(s, std::memory_order_acq_rel);
    return previous ? previous : &in_process_server();
}

} // namespace platform::window

void PlatformTest_SetScreenSize(int width, int height) {
    // Changes only the in-process server's screen, even while another server is in use.
    platform::window::in_process_server().set_screen(width, height);
}

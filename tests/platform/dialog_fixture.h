#pragma once
// Boxes and dialogs run modal loops of their own: these tests queue actions that run inside those
// loops (a key, a tap on an item, a posted quit), through a window that takes them one by one.
#include "tests/platform/gdi_fixture.h"
#include "tests/platform/window_test_util.h"
#include "tests/support/temp_device_root.h"

#include "platform/dialog.h"
#include "platform/dialog_test_hooks.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dialog_test {

using window_test::Journal;

class DialogFixture : public window_test::WindowFixture {
protected:
    // Above the program's own range: a box's loop keeps those for the loops outside it.
    static constexpr UINT kRunAction = WM_APP + 77;

    void SetUp() override {
        WindowFixture::SetUp();
        gdi_test::write_settings(root_, "screen=240x320\n");
        PlatformTest_ClearDialogAnswers();
        runner_ = make(0, nullptr, RECT{0, 0, 0, 0}, u"runner");
        Journal::get().on(runner_, [this](HWND, UINT message, WPARAM, LPARAM) {
            if (message != kRunAction)
                return std::optional<LRESULT>();
            run_next();
            return std::optional<LRESULT>(0);
        });
    }
    void TearDown() override {
        PlatformTest_ClearDialogAnswers();
        WindowFixture::TearDown();
    }

    // Runs `action` when the next modal loop takes its messages; actions run in order, each one
    // from its own message so that what an action does is handled before the next.
    void then(std::function<void()> action) {
        actions_.push_back(std::move(action));
        PostMessageW(runner_, kRunAction, 0, 0);
    }
    void then_key(UINT key) {
        then([key] {
            PlatformTest_Key(key, TRUE);
            PlatformTest_Key(key, FALSE);
        });
    }
    // A tap in the middle of the item `id` of the window in front.
    void then_tap(int id) {
        then([id] {
            HWND item = GetDlgItem(GetForegroundWindow(), id);
            ASSERT_TRUE(item) << "no item " << id;
            RECT r;
            GetWindowRect(item, &r);
            PlatformTest_Pen(WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            PlatformTest_Pen(WM_LBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
    }

    static std::u16string text_of(HWND window) {
        WCHAR text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }

    test_support::TempDeviceRoot root_;
    HWND runner_ = nullptr;

private:
    void run_next() {
        if (actions_.empty())
            return;
        std::function<void()> action = std::move(actions_.front());
        actions_.pop_front();
        action();
    }
    std::deque<std::function<void()>> actions_;
};

} // namespace dialog_test

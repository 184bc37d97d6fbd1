// Window hooks: dispatch order and results, restoring the window procedure, and hooks that leave
// or destroy the window while a message is being dispatched.
#include "platform/message.h"
#include "platform/window.h"
#include "tests/support/temp_device_root.h"
#include "ui/skin/window_hook.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Records what got past the hooks. It is global because a window procedure has no object to keep
// it in.
std::vector<UINT> g_base_messages;

LRESULT base_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    g_base_messages.push_back(message);
    // 100 is the mark of the base procedure: a test that gets it back from SendMessageW knows that
    // no hook answered.
    if (message == WM_USER)
        return 100;
    return DefWindowProcW(window, message, wparam, lparam);
}

struct Hook : ui::WindowHook {
    std::vector<UINT>* order = nullptr;
    int id = 0;
    // 0 is WM_NULL, which these tests do not send, so a hook left at the default passes their
    // messages on.
    UINT handles = 0;
    LRESULT result = 0;
    std::function<void()> during;

    LRESULT window_proc(UINT message, WPARAM, LPARAM, bool& pass_on) override {
        // Only WM_USER is noted, so messages the system sends on its own do not disturb the
        // expected order.
        if (order && message == WM_USER)
            order->push_back(UINT(id));
        // Runs before the members below are read, so the action may detach this hook or destroy
        // the window but must not delete this hook.
        if (during && message == WM_USER)
            during();
        if (message == handles) {
            pass_on = false;
            return result;
        }
        return 0;
    }
};

class WindowHookTest : public ::testing::Test {
protected:
    test_support::TempDeviceRoot root;
    HWND window = nullptr;

    void SetUp() override {
        g_base_messages.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = base_proc;
        wc.lpszClassName = u"HookTestWindow";
        // The result is not checked because an earlier test in the same process may already have
        // registered the class.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"HookTestWindow", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Creating the window has already sent messages to base_proc; they are dropped so that a
        // test sees only its own.
        g_base_messages.clear();
    }
    void TearDown() override {
        // A test may have destroyed the window itself.
        if (IsWindow(window))
            DestroyWindow(window);
    }
};

TEST_F(WindowHookTest, NewestHookSeesFirstAndTheEarliestHandlerAnswers) {
    std::vector<UINT> order;
    Hook older, newer;
    older.order = newer.order = &order;
    older.id = 1;
    newer.id = 2;
    older.handles = newer.handles = WM_USER;
    older.result = 11;
    newer.result = 22;
    older.attach(window);
    newer.attach(window);
    // Setting pass_on to false keeps the message from the base procedure but not from older hooks.
    // Both run, and the result of the hook attached first, 11, replaces the 22 of the newer one.
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 11);
    EXPECT_EQ(order, (std::vector<UINT>{2, 1}));
    EXPECT_TRUE(g_base_messages.empty());
}

TEST_F(WindowHookTest, UnhandledMessagesReachThePreviousProcedureAndDetachRestoresIt) {
    WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    {
        Hook hook;
        hook.attach(window);
        EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)), before);
        EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 100);
        hook.detach();
        EXPECT_FALSE(hook.attached());
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)), before);
        // Attached again and left so, to make the destructor do the detaching at the end of the
        // block.
        hook.attach(window);
        EXPECT_TRUE(ui::window_has_hooks(window));
    }
    EXPECT_FALSE(ui::window_has_hooks(window));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)), before);
}

TEST_F(WindowHookTest, HooksLeavingDuringDispatchAreSkippedSafely) {
    std::vector<UINT> order;
    // On the heap, so that another hook can delete it in the middle of a dispatch.
    auto* victim = new Hook;
    Hook self_detaching, killer;
    victim->order = self_detaching.order = killer.order = &order;
    victim->id = 1;
    self_detaching.id = 2;
    killer.id = 3;
    victim->attach(window);
    self_detaching.attach(window);
    killer.attach(window);
    // The newest deletes the oldest; the middle one detaches itself.
    killer.during = [&] {
        delete victim;
        victim = nullptr;
    };
    self_detaching.during = [&] { self_detaching.detach(); };
    // The hooks' turns would be 3, 2, 1. Hook 1 is gone before its turn, hook 2 leaves during its
    // own, and the message must still reach the base procedure, which answers 100.
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 100);
    EXPECT_EQ(order, (std::vector<UINT>{3, 2}));
    EXPECT_TRUE(killer.attached());
}

TEST_F(WindowHookTest, DestroyingTheWindowDuringDispatchDetachesEveryHook) {
    Hook first, second;
    first.attach(window);
    second.attach(window);
    // Destruction sends further messages to the window while WM_USER is still being dispatched.
    // They do not start this action again, since it runs for WM_USER only.
    second.during = [&] { DestroyWindow(window); };
    SendMessageW(window, WM_USER, 0, 0);
    EXPECT_FALSE(first.attached());
    EXPECT_FALSE(second.attached());
    EXPECT_FALSE(ui::window_has_hooks(window));
}

} // namespace

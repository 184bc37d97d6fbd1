// Window classes, creation and destruction, properties, position and visibility.
#include "window_test_util.h"

using namespace window_test;

namespace {

using WindowLifecycle = WindowFixture;

// The messages that mark a window's life. Lists filtered by these stay exact even when other
// messages are sent in between.
const std::vector<UINT> kLifeMessages = {WM_CREATE,     WM_SIZE,     WM_MOVE,
                                         WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS,
                                         WM_KILLFOCUS,  WM_DESTROY,  WM_NCDESTROY};

TEST_F(WindowLifecycle, CreationSendsItsMessagesInOrderWithTheCreationParameters) {
    int token = 0;
    CREATESTRUCTW seen_create{};
    std::u16string seen_name;
    // WM_CREATE is sent before CreateWindowExW returns, so there is no handle yet to hang a
    // handler on. on_any catches the message for whichever window gets it.
    Journal::get().on_any([&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) {
            // The structure belongs to the sender and is good just during the message, so it is
            // copied. The title is copied as text too, since the copied structure still holds a
            // mere pointer. Assigning it needs a non-null title.
            seen_create = *reinterpret_cast<CREATESTRUCTW*>(lp);
            seen_name = seen_create.lpszName;
        }
        return std::nullopt;
    });
    HWND hidden = CreateWindowExW(0, kTestClass, u"Hidden", WS_POPUP, 5, 40, 50, 60, nullptr,
                                  nullptr, nullptr, &token);
    created_.push_back(hidden);
    ASSERT_NE(hidden, nullptr);
    // The address of token comes back unchanged, which shows that the creation parameter is passed
    // through untouched.
    EXPECT_EQ(seen_create.lpCreateParams, &token);
    EXPECT_EQ(seen_create.x, 5);
    EXPECT_EQ(seen_create.y, 40);
    EXPECT_EQ(seen_create.cx, 50);
    EXPECT_EQ(seen_create.cy, 60);
    EXPECT_EQ(seen_name, u"Hidden");
    // Without WS_VISIBLE the list stops after the size and position. The visible window below adds
    // showing, activation and focus, in that order.
    EXPECT_EQ(seen(hidden, kLifeMessages), (std::vector<std::string>{"CREATE", "SIZE", "MOVE"}));
    auto size = seen_of(hidden, WM_SIZE);
    EXPECT_EQ(LOWORD(size[0].lparam), 50);
    EXPECT_EQ(HIWORD(size[0].lparam), 60);
    EXPECT_FALSE(IsWindowVisible(hidden));

    HWND shown = make(WS_VISIBLE);
    EXPECT_EQ(
        seen(shown, kLifeMessages),
        (std::vector<std::string>{"CREATE", "SIZE", "MOVE", "SHOWWINDOW", "ACTIVATE", "SETFOCUS"}));
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetActiveWindow(), shown);
    EXPECT_EQ(GetForegroundWindow(), shown);
    EXPECT_EQ(GetFocus(), shown);
}

TEST_F(WindowLifecycle, CreateAnsweringMinusOneFailsAndTheWindowIsGone) {
    HWND refused = nullptr;
    Journal::get().on_any([&](HWND w, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) {
            // make() returns null when creation is refused, so the handler is the one place where
            // the handle can be learned.
            refused = w;
            return -1;
        }
        return std::nullopt;
    });
    EXPECT_EQ(make(WS_VISIBLE), nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(IsWindow(refused));
    // WS_VISIBLE was asked for, yet nothing is shown or activated: the refusal takes effect right
    // after WM_CREATE. The window still gets both destruction messages, so code that cleans up in
    // WM_NCDESTROY also runs for a failed creation.
    EXPECT_EQ(seen(refused, kLifeMessages),
              (std::vector<std::string>{"CREATE", "DESTROY", "NCDESTROY"}));
}

TEST_F(WindowLifecycle, DestroyGoesToParentsFirstThenEndsChildrenFirstAndOwnedWindowsBefore) {
    HWND top = make(WS_VISIBLE);
    HWND child = make(WS_CHILD | WS_VISIBLE, top, RECT{0, 0, 10, 10});
    HWND grandchild = make(WS_CHILD | WS_VISIBLE, child, RECT{0, 0, 5, 5});
    // A popup is owned by top and is not its child, so it is destroyed in full before top gets its
    // own WM_DESTROY.
    HWND popup = make(WS_POPUP, top);
    Journal::get().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::string> order;
    // Reads the whole journal and not one window's part, because the order between windows is what
    // counts here.
    for (const Seen& s : Journal::get().all()) {
        if (s.message != WM_DESTROY && s.message != WM_NCDESTROY)
            continue;
        std::string who = s.hwnd == top          ? "top"
                          : s.hwnd == child      ? "child"
                          : s.hwnd == grandchild ? "grandchild"
                          : s.hwnd == popup      ? "popup"
                                                 : "?";
        order.push_back(name_of(s.message) + " " + who);
    }
    // WM_DESTROY runs down the tree, when children still exist, and WM_NCDESTROY runs back up, so
    // a parent's last message comes after those of its children.
    EXPECT_EQ(order, (std::vector<std::string>{"DESTROY popup", "NCDESTROY popup", "DESTROY top",
                                               "DESTROY child", "DESTROY grandchild",
                                               "NCDESTROY grandchild", "NCDESTROY child",
                                               "NCDESTROY top"}));
    for (HWND w : {top, child, grandchild, popup})
        EXPECT_FALSE(IsWindow(w));
    // No other window is left to take over, so both focus and activation end up empty.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// Stands for data a window owns through its user data. The value 41 shows that the object was
// still alive when it was read.
struct Owned {
    int value = 41;
};

TEST_F(WindowLifecycle, WindowDestroyedDuringItsOwnDispatchLeavesNothingBehind) {
    HWND w = make(WS_VISIBLE);
    pump();
    Journal::get().clear();
    // The window takes ownership of the object here, and the handler deletes it on WM_NCDESTROY.
    SetWindowLongW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new Owned));
    int value_seen = 0;
    Journal::get().on(w, [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) {
            // Must be read before DestroyWindow below, which deletes the object before it returns.
            value_seen = reinterpret_cast<Owned*>(GetWindowLongW(hwnd, GWL_USERDATA))->value;
            PostMessageW(hwnd, WM_USER + 5, 0, 0); // dropped with the window
            SetTimer(hwnd, 1, 5, nullptr);         // dropped with the window
            // Leaves a repaint pending, so the posted message, the timer and the paint are all
            // outstanding when the window goes.
            InvalidateRect(hwnd, nullptr, TRUE);
            // Sends WM_DESTROY and WM_NCDESTROY back through this same handler, nested inside the
            // button message. After it returns, hwnd is dead and the user data is freed.
            DestroyWindow(hwnd);
            EXPECT_FALSE(IsWindow(hwnd));
            // Answers the message here, so it goes no further with a handle that is no longer
            // valid.
            return 0;
        }
        // WM_NCDESTROY is the last message a window gets, and its user data can still be read at
        // that point, so this is the place to free it.
        if (msg == WM_NCDESTROY)
            delete reinterpret_cast<Owned*>(GetWindowLongW(hwnd, GWL_USERDATA));
        return std::nullopt;
    });
    PlatformTest_Pen(WM_LBUTTONDOWN, 10, 40);
    PlatformTest_Pen(WM_LBUTTONUP, 10, 40);
    pump();
    // Moves the clock well past the timer's 5 ms, so a timer that outlived its window would fire
    // in the next pump.
    PlatformTest_AdvanceClock(50);
    pump();
    EXPECT_EQ(value_seen, 41);
    EXPECT_FALSE(IsWindow(w));
    // The pen release had been sent to the same spot and must not reach the dead window either.
    EXPECT_EQ(seen(w, {WM_USER + 5, WM_TIMER, WM_PAINT, WM_LBUTTONUP}).size(), 0u);
}

TEST_F(WindowLifecycle, DefaultPlacementFillsTheWorkAreaForTopLevelWindowsAndZeroForChildren) {
    // CW_USEDEFAULT as x and as width asks for the default position and size. The rectangle
    // checked below is 240 wide and runs from 26 to 294, a height of 268.
    HWND top = CreateWindowExW(0, kTestClass, u"t", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                               nullptr, nullptr, nullptr, nullptr);
    created_.push_back(top);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 294) << "the menu bar keeps the bottom";
    // The default position of a child is its parent's client origin, so it starts at (0, 26) on
    // the screen. The height of 0 is kept, which gives the empty client area needed below.
    HWND child = CreateWindowExW(0, kTestClass, u"c", WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT, 240,
                                 0, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 26);
    // An empty client never gets WM_PAINT.
    ShowWindow(top, SW_SHOW);
    ShowWindow(child, SW_SHOW);
    pump();
    EXPECT_EQ(seen_of(top, WM_PAINT).size(), 1u);
    EXPECT_TRUE(seen_of(child, WM_PAINT).empty());
}

TEST_F(WindowLifecycle, MessageOnlyWindowTakesMessagesButIsNeverListedOrShown) {
    // WS_VISIBLE is given on purpose: under HWND_MESSAGE it must have no effect.
    HWND m = CreateWindowExW(0, kTestClass, u"Only", WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE,
                             nullptr, nullptr, nullptr);
    created_.push_back(m);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(IsWindowVisible(m));
    EXPECT_EQ(GetParent(m), nullptr);
    EXPECT_EQ(FindWindowW(kTestClass, u"Only"), nullptr);
    PostMessageW(m, WM_USER + 9, 0, 0);
    pump();
    // WM_SHOWWINDOW is in the filter so that its absence is checked along with the arrival of the
    // posted message.
    EXPECT_EQ(seen(m, {WM_USER + 9, WM_SHOWWINDOW}), (std::vector<std::string>{"USER+9"}));
}

TEST_F(WindowLifecycle, SetParentMovesAChildToTheTopLevelAndBackKeepingItsPlace) {
    HWND form = make(WS_POPUP, nullptr, RECT{0, 30, 200, 230}, u"Form");
    HWND drop = make(WS_CHILD, form, RECT{10, 20, 60, 70}, u"Drop");
    // form starts at (0, 30), so drop's (10, 20) to (60, 70) inside it is (10, 50) to (60, 100) on
    // the screen. Both moves must keep this rectangle.
    const RECT on_screen{10, 50, 60, 100};
    RECT r{};

    // SetParent returns the previous parent, here form.
    EXPECT_EQ(SetParent(drop, nullptr), form);
    EXPECT_EQ(GetParent(drop), nullptr);
    EXPECT_FALSE(IsChild(form, drop));
    // Leaving the parent also takes the WS_CHILD style away, so the style agrees with the window's
    // new place.
    EXPECT_FALSE(GetWindowLongW(drop, GWL_STYLE) & WS_CHILD);
    ASSERT_TRUE(GetWindowRect(drop, &r));
    EXPECT_TRUE(EqualRect(&r, &on_screen));
    EXPECT_EQ(FindWindowW(nullptr, u"Drop"), drop) << "listed among the top-level windows";

    // Null here means that there was no previous parent and not that the call failed, so the
    // checks that follow have to prove the move.
    EXPECT_EQ(SetParent(drop, form), nullptr);
    EXPECT_EQ(GetParent(drop), form);
    EXPECT_TRUE(IsChild(form, drop));
    ASSERT_TRUE(GetWindowRect(drop, &r));
    EXPECT_TRUE(EqualRect(&r, &on_screen));
    EXPECT_EQ(FindWindowW(nullptr, u"Drop"), nullptr);

    // Putting form under drop would make a loop in the tree. The call is refused, and the last
    // error tells this null from the successful one above.
    EXPECT_EQ(SetParent(form, drop), nullptr) << "never under its own child";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetParent(form), nullptr);
    EXPECT_EQ(SetParent(drop, drop), nullptr);
    // A value that is no window is refused with its own error code, even though the new parent,
    // null, is acceptable.
    EXPECT_EQ(SetParent(reinterpret_cast<HWND>(0x1234), nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowLifecycle, RelationsNamesAndTexts) {
    HWND owner = make(0, nullptr, RECT{0, 30, 100, 130}, u"Owner");
    HWND popup = make(WS_POPUP, owner, RECT{0, 30, 100, 130}, u"Popup");
    // Without WS_CHILD the parent argument sets the owner. GetParent reports an owner for WS_POPUP
    // windows, so for this one it answers null and GW_OWNER has to be used.
    HWND overlapped = make(0, owner, RECT{0, 30, 100, 130}, u"Overlapped");
    HWND child = make(WS_CHILD, popup, RECT{0, 0, 5, 5}, u"Child");
    EXPECT_EQ(GetParent(popup), owner); // an owned popup answers with its owner
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), owner);
    EXPECT_EQ(GetParent(child), popup);
    EXPECT_EQ(GetParent(owner), nullptr);
    EXPECT_TRUE(IsChild(popup, child));
    // Ownership is not descent: child is inside popup, but popup is merely owned by owner, so the
    // chain ends there.
    EXPECT_FALSE(IsChild(owner, child));
    EXPECT_EQ(GetWindow(popup, GW_CHILD), child);

    WCHAR buffer[39];
    EXPECT_EQ(GetClassNameW(child, buffer, 39), 10);
    EXPECT_EQ(std::u16string(buffer), u"TestWindow");
    // The size counts the terminator, so 5 leaves room for 4 characters, and the result is the
    // length copied without it. GetWindowTextW follows the same rule below, where 4 gives "New"
    // and 3.
    EXPECT_EQ(GetClassNameW(child, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Test");

    ASSERT_TRUE(SetWindowTextW(popup, u"New title"));
    EXPECT_EQ(GetWindowTextLengthW(popup), 9);
    EXPECT_EQ(GetWindowTextW(popup, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"New");
    EXPECT_EQ(GetWindowTextW(popup, buffer, 39), 9);
    EXPECT_EQ(std::u16string(buffer), u"New title");

    // Top-level windows are found and listed topmost first; children are not.
    EXPECT_EQ(FindWindowW(u"testwindow", u"NEW TITLE"), popup);
    EXPECT_EQ(FindWindowW(nullptr, u"Child"), nullptr);
    std::vector<HWND> listed;
    // The callback is a plain function pointer, so the lambda can't capture, and the vector
    // travels through the LPARAM.
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&listed));
    // Three is a lower bound, since other top-level windows may exist. The newest window is on
    // top, so the three made here come first, in reverse order of creation.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0], overlapped);
    EXPECT_EQ(listed[1], popup);
    EXPECT_EQ(listed[2], owner);
    int visits = 0;
    // The count goes up before the comparison: the first visit gives 1 < 2 and goes on, the second
    // gives 2 < 2 and stops. EnumWindows then returns the callback's FALSE.
    EXPECT_FALSE(
        EnumWindows([](HWND, LPARAM lp) -> BOOL { return ++*reinterpret_cast<int*>(lp) < 2; },
                    reinterpret_cast<LPARAM>(&visits)));
    EXPECT_EQ(visits, 2);
}

LRESULT subclass_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The replaced procedure is kept in the window's own extra bytes at offset 0, so it has to be
    // stored there before the next message reaches the window.
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongW(w, 0));
    if (msg == WM_USER)
        return CallWindowProcW(previous, w, msg, wp, lp) + 100;
    return CallWindowProcW(previous, w, msg, wp, lp);
}

TEST_F(WindowLifecycle, LongValuesArePointerSizedAndSubclassingChainsProcedures) {
    HWND w = make(0);
    Journal::get().on(w, [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER)
            return 1;
        return std::nullopt;
    });
    // Uses the upper 32 bits too, so a value cut to 32 bits would come back as 0x55667788 and
    // fail.
    const LONG_PTR big = static_cast<LONG_PTR>(0x1122334455667788ll);
    EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, big), 0);
    EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), big);
    EXPECT_EQ(SetWindowLongW(w, 4, big), 0); // the class has two 4-byte slots
    EXPECT_EQ(GetWindowLongW(w, 4), big);
    // 0 is also a valid stored value, so the last error is cleared first and then tells whether
    // the index was refused.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));

    LONG_PTR previous = SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
    EXPECT_EQ(previous, reinterpret_cast<LONG_PTR>(test_window_proc));
    // Must directly follow the swap, with no message in between, because subclass_proc reads its
    // predecessor from here.
    SetWindowLongW(w, 0, previous);
    // The handler answers 1 through the original procedure and the subclass adds 100, which gives
    // 101. With the original procedure back in place below, the answer is 1 again.
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 101);
    SetWindowLongW(w, GWL_WNDPROC, previous);
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 1);
}

TEST_F(WindowLifecycle, PositionAndVisibilityChangesSendTheirMessages) {
    HWND w = make(0, nullptr, RECT{0, 30, 100, 130});
    HWND child = make(WS_CHILD | WS_VISIBLE, w, RECT{10, 10, 20, 20});
    Journal::get().clear();
    const std::vector<UINT> kinds = {WM_SIZE, WM_MOVE, WM_SHOWWINDOW};

    // SWP_NOSIZE makes the two zeros for width and height be ignored, so just the position
    // changes. The next call does the reverse with SWP_NOMOVE.
    SetWindowPos(w, nullptr, 5, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(seen(w, kinds), (std::vector<std::string>{"MOVE"}));
    Journal::get().clear();
    SetWindowPos(w, nullptr, 0, 0, 80, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(seen(w, kinds), (std::vector<std::string>{"SIZE"}));
    Journal::get().clear();
    MoveWindow(w, 0, 40, 60, 70, TRUE);
    EXPECT_EQ(seen(w, kinds), (std::vector<std::string>{"MOVE", "SIZE"}));
    RECT r{};
    // A child moves with its parent: w is now at (0, 40), so the child's (10, 10) becomes (10,
    // 50).
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 50);
    POINT p{1, 2};
    // Adds the child's origin: (1, 2) becomes (11, 52). Going back through w subtracts (0, 40), so
    // the same point is (11, 12) there.
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 52);
    ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 12);

    // A child of a hidden window is not visible.
    EXPECT_FALSE(IsWindowVisible(child));
    Journal::get().clear();
    // ShowWindow returns whether the window was visible before, so the first call gives false
    // although it succeeds.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNA));
    EXPECT_TRUE(ShowWindow(w, SW_SHOWNA)); // no change: no message
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(seen(w, kinds), (std::vector<std::string>{"SHOWWINDOW"}));
    // SW_SHOWNA shows the window without activating it.
    EXPECT_NE(GetActiveWindow(), w);

    Journal::get().clear();
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    auto sizes = seen_of(w, WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wparam, WPARAM(SIZE_MINIMIZED));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    sizes = seen_of(w, WM_SIZE);
    // The journal still holds the size message from minimizing at index 0, so the one from
    // restoring is at index 1. It carries the width of 60 set by MoveWindow, which shows that the
    // earlier size was kept.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1].wparam, WPARAM(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[1].lparam), 60);
    EXPECT_EQ(GetActiveWindow(), w); // restore activates

    Journal::get().clear();
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    auto shows = seen_of(w, WM_SHOWWINDOW);
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0].wparam, WPARAM(FALSE));
    // Hiding the active window with no other to take over leaves nothing active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowLifecycle, EnableWindowReportsThePreviousStateAndTheDisabledWindowLosesFocus) {
    HWND w = make(WS_VISIBLE);
    HWND child = make(WS_CHILD | WS_VISIBLE, w, RECT{0, 0, 20, 20});
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    Journal::get().clear();
    // The result tells whether the window was disabled before: false on the first call, true on
    // the second.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(GetFocus(), nullptr);
    // The list covers both calls, so the second one sent nothing. The focus is taken away before
    // WM_ENABLE arrives.
    EXPECT_EQ(seen(child, {WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}),
              (std::vector<std::string>{"CANCELMODE", "KILLFOCUS", "ENABLE"}));
    // A disabled window can't take the focus. The call returns null and the focus stays empty.
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Input over a disabled window goes nowhere.
    PlatformTest_Pen(WM_LBUTTONDOWN, 5, 35);
    PlatformTest_Pen(WM_LBUTTONUP, 5, 35);
    pump();
    EXPECT_TRUE(seen_of(child, WM_LBUTTONDOWN).empty());
    // The press must not fall through to the parent either, even though the parent is enabled.
    EXPECT_TRUE(seen_of(w, WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowLifecycle, ClassesRegisterOnceAndStayWhileTheyHaveWindows) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = test_window_proc;
    wc.lpszClassName = u"OnceClass";
    ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    // The name differs just in case, so it counts as the same class and the second registration
    // fails with 0.
    wc.lpszClassName = u"onceclass";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    // MAKEINTATOM passes the number from RegisterClassW in place of a name, so this also checks
    // that the atom finds the class.
    HWND w = CreateWindowExW(0, MAKEINTATOM(atom), u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"OnceClass", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    // With its one window gone the class can be removed, and the upper-case name still finds it.
    // Creating a window from it then fails.
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(u"ONCECLASS", nullptr));
    EXPECT_EQ(
        CreateWindowExW(0, u"OnceClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

} // namespace

// Focus, capture, activation and the routing of pen and key input.
#include "window_test_util.h"

using namespace window_test;

namespace {

using WindowFocus = WindowFixture;

// Names of focus and activation messages across windows, with the window's label.
std::vector<std::string> sequence(const std::vector<std::pair<HWND, std::string>>& labels,
                                  const std::vector<UINT>& kinds) {
    // Walks the journal in the order it was recorded and drops every message not in kinds. One
    // list covers all the windows, so a test can check how messages to different windows
    // interleave.
    std::vector<std::string> out;
    for (const Seen& s : Journal::get().all()) {
        if (std::find(kinds.begin(), kinds.end(), s.message) == kinds.end())
            continue;
        // A window missing from labels stays "?", so a message to an unexpected window still
        // breaks the comparison instead of dropping out of it.
        std::string label = "?";
        for (const auto& [w, name] : labels)
            if (w == s.hwnd)
                label = name;
        std::string text = name_of(s.message) + " " + label;
        // The low word of WM_ACTIVATE's wparam holds the state and the high word the minimized
        // flag, so the whole wparam can't be compared with WA_INACTIVE.
        if (s.message == WM_ACTIVATE)
            text += LOWORD(s.wparam) == WA_INACTIVE      ? " off"
                    : LOWORD(s.wparam) == WA_CLICKACTIVE ? " click"
                                                         : " on";
        out.push_back(text);
    }
    return out;
}

const std::vector<UINT> kFocusKinds = {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};

TEST_F(WindowFocus, SetFocusSendsKillThenSetAndActivatesTheTopLevelWindowFirst) {
    HWND a = make(WS_VISIBLE);
    HWND b = make(WS_VISIBLE);
    HWND a_child = make(WS_CHILD | WS_VISIBLE, a, RECT{0, 0, 10, 10});
    // The window made last is active. If a were active already, SetFocus would have no activation
    // to move and the list below would lack its first two entries.
    ASSERT_EQ(GetActiveWindow(), b);
    Journal::get().clear();
    // The previous focus is a's own, which its activation gave it on the way.
    EXPECT_EQ(SetFocus(a_child), a);
    EXPECT_EQ(GetFocus(), a_child);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetForegroundWindow(), a);
    const std::vector<std::pair<HWND, std::string>> labels = {{a, "a"}, {b, "b"}, {a_child, "ac"}};
    // b loses activation, a is activated and takes the focus, which then moves to its child.
    EXPECT_EQ(sequence(labels, kFocusKinds),
              (std::vector<std::string>{"ACTIVATE b off", "ACTIVATE a on", "KILLFOCUS b",
                                        "SETFOCUS a", "KILLFOCUS a", "SETFOCUS ac"}));
    // The wparam of WM_KILLFOCUS names the window that gains the focus, so this ties a's loss to
    // its own child and not to b.
    auto kill = seen_of(a, WM_KILLFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(kill[0].wparam), a_child);
    EXPECT_EQ(SetFocus(a_child), a_child); // no change: no message
    // The journal was not cleared since the first SetFocus, so the one entry is from that call and
    // the repeated call added none.
    EXPECT_EQ(seen_of(a_child, WM_SETFOCUS).size(), 1u);
}

TEST_F(WindowFocus, ActivationMovesBetweenWindowsAndHidingHandsItToTheOwner) {
    HWND owner = make(WS_VISIBLE);
    // other is made after owner and so lies above it. When the popup hides, activation must follow
    // ownership and skip the window that is merely next in the stacking order.
    HWND other = make(WS_VISIBLE);
    HWND popup = make(WS_POPUP | WS_VISIBLE, owner);
    ASSERT_EQ(GetActiveWindow(), popup);
    Journal::get().clear();
    ShowWindow(popup, SW_HIDE);
    const std::vector<std::pair<HWND, std::string>> labels = {
        {owner, "owner"}, {other, "other"}, {popup, "popup"}};
    EXPECT_EQ(sequence(labels, kFocusKinds),
              (std::vector<std::string>{"ACTIVATE popup off", "ACTIVATE owner on",
                                        "KILLFOCUS popup", "SETFOCUS owner"}));
    EXPECT_EQ(GetActiveWindow(), owner);
    auto on = seen_of(owner, WM_ACTIVATE);
    ASSERT_EQ(on.size(), 1u);
    // The lparam of WM_ACTIVATE is the window on the other side of the change, here the popup that
    // is losing activation.
    EXPECT_EQ(reinterpret_cast<HWND>(on[0].lparam), popup);

    Journal::get().clear();
    EXPECT_EQ(SetActiveWindow(other), owner);
    EXPECT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(sequence(labels, kFocusKinds),
              (std::vector<std::string>{"ACTIVATE owner off", "ACTIVATE other on",
                                        "KILLFOCUS owner", "SETFOCUS other"}));
}

TEST_F(WindowFocus, CaptureTakesThePenWhereverItIsAndItsLossIsReportedFromInsideTheRelease) {
    HWND w = make(WS_VISIBLE, nullptr, RECT{0, 30, 100, 130});
    HWND other = make(WS_VISIBLE, nullptr, RECT{120, 30, 220, 130});
    SetActiveWindow(w);
    pump();
    Journal::get().clear();
    EXPECT_EQ(SetCapture(w), nullptr);
    EXPECT_EQ(GetCapture(), w);
    PlatformTest_Pen(WM_LBUTTONDOWN, 150, 20); // over the other window and above w
    pump();
    auto down = seen_of(w, WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    // Captured input still comes in w's client coordinates, which may be negative: w starts at (0,
    // 30), so screen (150, 20) becomes (150, -10). GET_Y_LPARAM keeps the sign, where HIWORD would
    // give 65526.
    EXPECT_EQ(GET_X_LPARAM(down[0].lparam), 150);
    EXPECT_EQ(GET_Y_LPARAM(down[0].lparam), -10);
    EXPECT_EQ(down[0].wparam, WPARAM(MK_LBUTTON));
    EXPECT_TRUE(seen_of(other, WM_LBUTTONDOWN).empty());

    // in_release is true just while ReleaseCapture runs. The handler copies it, so a message that
    // was posted and handled later would leave seen_inside_release false.
    bool seen_inside_release = false;
    bool in_release = false;
    Journal::get().on(w, [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_CAPTURECHANGED) {
            seen_inside_release = in_release;
            // The lparam names the window that takes the capture over, and a plain release has
            // none.
            EXPECT_EQ(lp, 0);
        }
        return std::nullopt;
    });
    in_release = true;
    ReleaseCapture();
    in_release = false;
    EXPECT_TRUE(seen_inside_release);
    EXPECT_EQ(GetCapture(), nullptr);
    PlatformTest_Pen(WM_LBUTTONUP, 150, 40); // now to the window under the pen
    pump();
    // The point (150, 40) lies inside other's rectangle, x 120 to 220 and y 30 to 130, so ordinary
    // hit testing is back once the capture is gone.
    EXPECT_EQ(seen_of(other, WM_LBUTTONUP).size(), 1u);

    // Taking the capture from another window tells that window who has it now.
    Journal::get().clear();
    SetCapture(w);
    SetCapture(other);
    auto lost = seen_of(w, WM_CAPTURECHANGED);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(lost[0].lparam), other);
    ReleaseCapture();
}

TEST_F(WindowFocus, PenGoesToTheDeepestWindowAndASecondQuickPressIsADoubleClick) {
    HWND w = make(WS_VISIBLE, nullptr, RECT{0, 30, 100, 130});
    HWND child = make(WS_CHILD | WS_VISIBLE, w, RECT{20, 20, 60, 60});
    HWND plain = make(WS_CHILD | WS_VISIBLE, w, RECT{60, 60, 100, 100}, u"p", kPlainClass);
    // With w's client area at (0, 30), child covers (20, 50) to (60, 90) on the screen and plain
    // covers (60, 90) to (100, 130). The presses below are in screen coordinates.
    pump();
    Journal::get().clear();
    struct Press {
        int x, y;
        // Time the clock moves on before this press, so it is the gap since the row before.
        DWORD after_ms;
        HWND target;
        const char* expected;
    };
    // The second press is 300 ms and 2 pixels after the first and makes a double click. The third
    // starts afresh because the pair is used up, the fourth comes after 501 ms, the fifth is 13 by
    // 18 pixels away, and the sixth hits another window. The last two show that plain gets two
    // ordinary presses, as double clicks go to classes with CS_DBLCLKS.
    const Press presses[] = {
        {25, 55, 0, child, "LBUTTONDOWN"},    {27, 57, 300, child, "LBUTTONDBLCLK"},
        {27, 57, 100, child, "LBUTTONDOWN"},  {27, 57, 501, child, "LBUTTONDOWN"},
        {40, 75, 100, child, "LBUTTONDOWN"},  {5, 35, 100, w, "LBUTTONDOWN"},
        {6, 36, 100, w, "LBUTTONDBLCLK"},     {70, 100, 100, plain, "LBUTTONDOWN"},
        {70, 100, 100, plain, "LBUTTONDOWN"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        Journal::get().clear();
        PlatformTest_AdvanceClock(p.after_ms);
        PlatformTest_Pen(WM_LBUTTONDOWN, p.x, p.y);
        PlatformTest_Pen(WM_LBUTTONUP, p.x, p.y);
        pump();
        EXPECT_EQ(seen(p.target, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
                  (std::vector<std::string>{p.expected, "LBUTTONUP"}));
    }
    // Client coordinates of the deepest window.
    Journal::get().clear();
    PlatformTest_Pen(WM_MOUSEMOVE, 30, 60);
    pump();
    auto moves = seen_of(child, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // child's client area starts at (20, 50), so screen (30, 60) becomes (10, 10).
    EXPECT_EQ(GET_X_LPARAM(moves[0].lparam), 10);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lparam), 10);
}

TEST_F(WindowFocus, PressOnABackgroundWindowActivatesItBeforeThePressArrives) {
    HWND back = make(WS_VISIBLE, nullptr, RECT{0, 30, 100, 130});
    HWND front = make(WS_VISIBLE, nullptr, RECT{120, 30, 220, 130});
    pump();
    ASSERT_EQ(GetForegroundWindow(), front);
    Journal::get().clear();
    PlatformTest_Pen(WM_LBUTTONDOWN, 10, 40);
    pump();
    const std::vector<std::pair<HWND, std::string>> labels = {{back, "back"}, {front, "front"}};
    // The press at (10, 40) is inside back. The state must be " click" and not " on", and both
    // activation messages must come before the button message.
    EXPECT_EQ(sequence(labels, {WM_ACTIVATE, WM_LBUTTONDOWN}),
              (std::vector<std::string>{"ACTIVATE front off", "ACTIVATE back click",
                                        "LBUTTONDOWN back"}));
    EXPECT_EQ(GetForegroundWindow(), back);
    PlatformTest_Pen(WM_LBUTTONUP, 10, 40);
    pump();
}

TEST_F(WindowFocus, KeysGoToTheFocusWindowAndCharactersFromTheInputPanelAlone) {
    HWND w = make(WS_VISIBLE);
    HWND child = make(WS_CHILD | WS_VISIBLE, w, RECT{0, 0, 10, 10});
    SetFocus(child);
    pump();
    Journal::get().clear();
    PlatformTest_Key(VK_RETURN, TRUE);
    PlatformTest_Key(VK_RETURN, FALSE);
    PlatformTest_Char(u'x');
    MSG m;
    // TranslateMessage turns the Return key press into a WM_CHAR. It is posted while the key
    // release is still waiting, and posted messages are taken before input, hence CHAR before
    // KEYUP below. The 'x' arrives as a character with no key messages around it.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    EXPECT_EQ(seen(child, {WM_KEYDOWN, WM_KEYUP, WM_CHAR}),
              (std::vector<std::string>{"KEYDOWN", "CHAR", "KEYUP", "CHAR"}));
    auto chars = seen_of(child, WM_CHAR);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wparam, WPARAM(u'\r'));
    EXPECT_EQ(chars[1].wparam, WPARAM(u'x'));
    auto up = seen_of(child, WM_KEYUP);
    // Bit 31 of a key message's lparam is the transition state, which is set for a release.
    EXPECT_NE(up[0].lparam & (LPARAM(1) << 31), 0);
    // Keys stay with the focused child; its parent gets no copy.
    EXPECT_TRUE(seen(w, {WM_KEYDOWN, WM_CHAR}).empty());
}

} // namespace

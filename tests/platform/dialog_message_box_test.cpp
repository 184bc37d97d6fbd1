// Message boxes: each answer of each kind by key and by tap, the box over its disabled owner with
// its caption in front, the title bar's OK, the test hook, and refused input.
#include "tests/platform/dialog_fixture.h"

#include "platform/keys.h"

namespace dialog_test {
namespace {

using MessageBox = DialogFixture;

// Opens message boxes, drives them from inside and checks the answer. MessageBoxW blocks in its
// own modal loop, so keys, taps, posted messages and checks on the open box are queued beforehand
// and run in order from that loop; the hook test instead queues answers, which the boxes take in
// turn. The refusal test needs neither, since those calls return 0. The last tests nest loops or
// post messages meant for an outer loop, and check what the box handles, what it leaves in the
// queue and in which order.
TEST_F(MessageBox, EachAnswerOfEachKindComesByKeyAndByTap) {
    struct Case {
        UINT type;
        std::vector<UINT> keys; // empty: a tap instead
        int tapped;
        int expected;
    };
    // In the two-answer boxes the focus starts on the first answer, so Enter alone takes it; Right
    // or Tab moves to the second and Left goes back. The tapped id is used only where the key list
    // is empty.
    const Case cases[] = {
        {MB_OK, {VK_RETURN}, 0, IDOK},
        {MB_OK, {VK_ESCAPE}, 0, IDOK},
        {MB_OK, {}, IDOK, IDOK},
        {MB_OKCANCEL, {VK_RETURN}, 0, IDOK},
        {MB_OKCANCEL, {VK_ESCAPE}, 0, IDCANCEL},
        {MB_OKCANCEL, {VK_RIGHT, VK_RETURN}, 0, IDCANCEL},
        {MB_OKCANCEL, {VK_TSOFT2}, 0, IDCANCEL},
        {MB_OKCANCEL, {}, IDOK, IDOK},
        {MB_OKCANCEL, {}, IDCANCEL, IDCANCEL},
        {MB_YESNO, {VK_RETURN}, 0, IDYES},
        {MB_YESNO, {VK_ESCAPE}, 0, IDNO},
        {MB_YESNO, {VK_TAB, VK_RETURN}, 0, IDNO},
        {MB_YESNO, {VK_RIGHT, VK_LEFT, VK_RETURN}, 0, IDYES},
        {MB_YESNO, {}, IDYES, IDYES},
        {MB_YESNO, {}, IDNO, IDNO},
    };
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " tap " << c.tapped);
        for (UINT key : c.keys)
            then_key(key);
        if (c.keys.empty())
            then_tap(c.tapped);
        EXPECT_EQ(MessageBoxW(owner, u"Delete the command?", u"Talkmesh", c.type), c.expected);
    }
}

TEST_F(MessageBox, RunsInFrontOfItsDisabledOwnerWithItsCaptionAndButtonsInPlace) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    SetForegroundWindow(owner);
    then([&] {
        HWND box = GetForegroundWindow();
        EXPECT_NE(box, owner);
        // For an owned top-level window GetParent gives the owner.
        EXPECT_EQ(GetParent(box), owner) << "owned by the owner";
        EXPECT_EQ(text_of(box), u"Stepcaster 1.6") << "its caption is the title in front";
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_FALSE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) << "no OK to give";
        // Across the bottom of the work area (26..294 on 240 x 320), buttons 64 x 24 centred
        // 8 apart, 8 above the bottom.
        RECT r;
        GetWindowRect(box, &r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, 240);
        EXPECT_EQ(r.bottom, 294);
        EXPECT_LT(r.top, 294 - 60);
        GetWindowRect(GetDlgItem(box, IDYES), &r);
        // Two buttons of 64 with 8 between take 136 of 240, which leaves 52 on either side; the
        // second starts at 52 + 64 + 8 = 124.
        EXPECT_EQ(r.left, 52);
        EXPECT_EQ(r.right - r.left, 64);
        EXPECT_EQ(r.bottom, 294 - 8);
        EXPECT_EQ(r.bottom - r.top, 24);
        GetWindowRect(GetDlgItem(box, IDNO), &r);
        EXPECT_EQ(r.left, 124);
        EXPECT_EQ(text_of(GetDlgItem(box, IDNO)), u"No");
        EXPECT_EQ(GetFocus(), GetDlgItem(box, IDYES)) << "the first answer has the focus";
        // Input on the owner goes nowhere while the box runs.
        PlatformTest_Pen(WM_LBUTTONDOWN, 120, 40);
        PlatformTest_Pen(WM_LBUTTONUP, 120, 40);
    });
    then_key(VK_ESCAPE);
    EXPECT_EQ(MessageBoxW(owner, u"This macros name already exists. Overwrite?", u"Stepcaster 1.6",
                          MB_YESNO | MB_TOPMOST | MB_SETFOREGROUND),
              IDNO);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again after";
    EXPECT_EQ(GetForegroundWindow(), owner) << "and in front again";
    // The owner was disabled during the box, so the press at 120, 40 must not turn up even after
    // the box is gone.
    EXPECT_TRUE(window_test::seen_of(owner, WM_LBUTTONDOWN).empty());
}

TEST_F(MessageBox, TextTooTallForTheWorkAreaKeepsTheButtonsOnTheScreen) {
    std::u16string text;
    // Two hundred lines can't fit in the 268 pixels between 26 and 294, so the box has to stop at
    // the work area's top.
    for (int i = 0; i < 200; ++i)
        text += u"line\n";
    then([] {
        HWND box = GetForegroundWindow();
        RECT r;
        GetWindowRect(box, &r);
        EXPECT_EQ(r.top, 26) << "no taller than the work area";
        EXPECT_EQ(r.bottom, 294);
        GetWindowRect(GetDlgItem(box, IDOK), &r);
        EXPECT_EQ(r.bottom, 294 - 8);
    });
    then_tap(IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Talkmesh", MB_OK), IDOK);
}

TEST_F(MessageBox, TitleBarOkAnswersOkAndCloseAnswersAsBack) {
    then([] {
        EXPECT_TRUE(GetWindowLongW(GetForegroundWindow(), GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN);
        PostMessageW(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Talkmesh", MB_OKCANCEL), IDOK);
    then([] { PostMessageW(GetForegroundWindow(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(MessageBoxW(nullptr, u"Saved.", u"Talkmesh", MB_OKCANCEL), IDCANCEL);
    // The first message must leave the box open; the second then ends it as Back. An OK that was
    // accepted would give something other than IDNO.
    then([] { PostMessageW(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); });
    then([] { PostMessageW(GetForegroundWindow(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite?", u"Talkmesh", MB_YESNO), IDNO)
        << "a Yes/No box has no OK to take";
}

TEST_F(MessageBox, TestHookAnswersTheNextBoxesInOrderAndRecordsThem) {
    PlatformTest_AnswerNextBox(IDNO);
    PlatformTest_AnswerNextBox(IDCANCEL); // a Yes/No box has no Cancel: answered as Back
    PlatformTest_AnswerNextBox(IDOK);
    // The return value counts boxes and may not start at 0, so the three boxes below are measured
    // against it.
    const int before = PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite?", u"Stepcaster 1.6", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Overwrite?", u"Stepcaster 1.6", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Out of memory", nullptr, MB_OK), IDOK);
    WCHAR caption[32], text[8];
    // 99 can't be taken for MB_OK, which is 0, so the last check proves that the hook wrote the
    // type.
    UINT type = 99;
    EXPECT_EQ(PlatformTest_LastBox(caption, 32, text, 8, &type), before + 3);
    EXPECT_EQ(std::u16string(caption), u"Error") << "a box without caption";
    EXPECT_EQ(std::u16string(text), u"Out of ") << "cut to fit";
    EXPECT_EQ(type, MB_OK);
}

TEST_F(MessageBox, RefusesBadOwnerTextAndTypeWithALogLine) {
    HWND gone = make(WS_VISIBLE);
    DestroyWindow(gone);
    const std::u16string too_long(MESSAGEBOX_MAX_TEXT + 1, u'x');
    struct Case {
        HWND owner;
        const char16_t* text;
        UINT type;
        DWORD error;
        const char* logged;
    };
    const Case cases[] = {
        {gone, u"text", MB_OK, ERROR_INVALID_WINDOW_HANDLE, "the owner is not a window"},
        {nullptr, nullptr, MB_OK, ERROR_INVALID_PARAMETER, "the text is empty"},
        {nullptr, u"", MB_OK, ERROR_INVALID_PARAMETER, "the text is empty"},
        {nullptr, too_long.c_str(), MB_OK, ERROR_INVALID_PARAMETER, "the text is too long"},
        {nullptr, u"text", 3, ERROR_INVALID_PARAMETER, "the box type is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ::testing::internal::CaptureStderr();
        // Clears the error of the case before; several cases in a row expect the same code, and a
        // stale one would pass.
        SetLastError(0);
        EXPECT_EQ(MessageBoxW(c.owner, c.text, u"Talkmesh", c.type), 0);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("MessageBoxW: ") + c.logged + "\n");
    }
}

TEST_F(MessageBox, WindowHoldingThePenWhenTheBoxOpensLetsItGo) {
    HWND other = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 100}, u"Other");
    // With the capture still held, the pen-down of the tap would go to this window and not to the
    // box.
    SetCapture(other);
    then_tap(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Delete?", u"Talkmesh", MB_YESNO), IDYES);
    EXPECT_TRUE(window_test::seen_of(other, WM_LBUTTONDOWN).empty());
}

TEST_F(MessageBox, OwnerDestroyedWhileTheBoxRunsEndsTheBoxAsBack) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    // Nothing else is queued: destroying the owner has to end the box on its own.
    then([owner] { DestroyWindow(owner); });
    EXPECT_EQ(MessageBoxW(owner, u"Delete?", u"Talkmesh", MB_YESNO), IDNO);
    EXPECT_FALSE(IsWindow(owner));
}

// A box inside an outer modal loop: a WM_QUIT posted while the box runs ends the box first (as
// Back), then reaches the outer loop, which ends with its code.
TEST_F(MessageBox, QuitPostedInsideEndsTheBoxThenTheOuterLoop) {
    std::vector<std::string> order;
    // The action runs from the loop below and opens the box; the quit is queued before the
    // blocking call, so it is posted from the box's loop. The 7 in the log is IDNO.
    then([&] {
        then([] { PostQuitMessage(5); });
        const int answer = MessageBoxW(nullptr, u"Overwrite?", u"Talkmesh", MB_YESNO);
        order.push_back("box " + std::to_string(answer));
    });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    order.push_back("outer quit " + std::to_string(int(m.wParam)));
    EXPECT_EQ(order, (std::vector<std::string>{"box 7", "outer quit 5"}));
}

// An end of an outer modal loop and the program's thread messages are not handled by the box's
// loop: they wait for the loop outside and arrive there in the order posted. Other messages of
// the program (its scheduler's wake-ups) are handled while the box is open.
TEST_F(MessageBox, EndsOfOuterLoopsWaitUntilTheBoxEndsAndOtherMessagesFlow) {
    constexpr UINT kEndModal = WM_USER + 33;
    constexpr UINT kWakeUp = WM_USER + 5;
    ASSERT_TRUE(RegisterEndModalMessage(kEndModal));
    HWND outer = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Outer");
    // Neither 0 nor 1, the values expected later, so a count that was never taken fails the test.
    std::size_t ends_during_box = 99;
    std::size_t wake_ups_during_box = 99;
    then([&] {
        // The wparams 1 to 4 number the messages in the order posted. The thread message has no
        // window, so dispatching it from the box's loop would lose it.
        PostMessageW(outer, kEndModal, 1, 0);
        PostThreadMessageW(GetCurrentThreadId(), WM_USER + 6, 2, 0);
        PostMessageW(outer, kEndModal, 3, 0);
        PostMessageW(outer, kWakeUp, 4, 0);
        // Queued behind the four messages, so the counts are taken once the box's loop has gone
        // past them; Escape comes after the counts.
        then([&] {
            ends_during_box = window_test::seen_of(outer, kEndModal).size();
            wake_ups_during_box = window_test::seen_of(outer, kWakeUp).size();
            then_key(VK_ESCAPE);
        });
    });
    EXPECT_EQ(MessageBoxW(outer, u"Overwrite?", u"Talkmesh", MB_YESNO), IDNO);
    EXPECT_EQ(ends_during_box, 0u);
    EXPECT_EQ(wake_ups_during_box, 1u);
    std::vector<std::string> order;
    MSG m;
    // The range runs from WM_USER + 6 to WM_USER + 33 and takes out what the box left waiting; the
    // wake-up at WM_USER + 5 lies below it. The wparams must come out as 1, 2, 3, the order of
    // posting across window and thread messages.
    while (PeekMessageW(&m, nullptr, WM_USER + 6, kEndModal, PM_REMOVE))
        order.push_back(std::to_string(m.message - WM_USER) + ":" + std::to_string(m.wParam));
    EXPECT_EQ(order, (std::vector<std::string>{"33:1", "6:2", "33:3"}));
}

} // namespace
} // namespace dialog_test

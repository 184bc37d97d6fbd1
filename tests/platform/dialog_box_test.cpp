// Dialogs from templates in memory: items placed by dialog units, WM_INITDIALOG, the Done button
// and full-screen setup, answers by tap, key, title bar and test hook, nested modal loops, and
// templates that are refused.
#include "tests/platform/dialog_fixture.h"
#include "tests/platform/dialog_template_builder.h"

#include "platform/keys.h"
#include "platform/shell.h"

namespace dialog_test {
namespace {

using Dialog = DialogFixture;

// Builds dialog templates in memory, runs them with DialogBoxIndirectParamW and checks the result,
// the window's state and what the dialog procedures noted. The call blocks in a modal loop, so
// whatever must happen while the dialog is open is queued with then, then_key or then_tap, or set
// through the press hook, before the call is made. Queued actions run in order from that loop,
// which is why checks are queued ahead of the key or tap that ends the dialog. The dialog
// procedures are plain functions and report through globals, which the tests that read them clear
// before a run.
constexpr WORD kButton = 0x0080;
constexpr WORD kStatic = 0x0082;
constexpr WORD kEditItem = 0x0081;
constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;

std::vector<std::string> g_said;

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The name dialog: Done ends it with 1, Cancel with 0, Back with 2.
INT_PTR name_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        SHINITDLGINFO info{SHIDIM_FLAGS, dialog,
                           SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN};
        // Logs the creation parameter and the result of SHInitDialog: a run started with 42 gives
        // "init 42 1".
        g_said.push_back("init " + std::to_string(lparam) + " " +
                         std::to_string(SHInitDialog(&info)));
        WCHAR text[64];
        GetDlgItemTextW(dialog, 1000, text, 64);
        g_said.push_back("name " + narrow(text));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        // Item 1001 is the template's own Cancel button, while Back arrives as IDCANCEL. Separate
        // results, 0 and 2, let a test tell which of the two ended the dialog.
        case 1001:
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The first label has id 0 and is looked up by it in a later test. The Cancel button is the only
// tab stop, so it takes the focus at the start and Enter presses it.
TemplateBuilder name_template() {
    TemplateBuilder t(WS_VISIBLE | DS_SETFONT, 0, 0, 0, 240, 200, u"Stepcaster 1.6");
    t.item(kStatic, u"Enter new macros name here:", 0, kItem, 20, 20, 200, 20);
    t.item(kStatic, u"New macros", 1000, kItem, 20, 40, 200, 20);
    t.item(kButton, u"Cancel", 1001, kItem | WS_TABSTOP, 160, 70, 60, 20);
    return t;
}

TEST_F(Dialog, NameDialogWithStaticButtonAndDoneEndsByEachWay) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    TemplateBuilder t = name_template();
    struct Case {
        const char* how;
        std::function<void()> act;
        INT_PTR expected;
    };
    // An act runs before the dialog exists, so it only queues an action or sets the hook's answer.
    // The title bar case posts its WM_COMMAND from inside the loop, since only then is the dialog
    // the foreground window.
    const std::vector<Case> cases = {
        {"tap Cancel", [this] { then_tap(1001); }, 0},
        {"title bar Done",
         [this] {
             then([] { PostMessageW(GetForegroundWindow(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); });
         },
         1},
        {"Back", [this] { then_key(VK_ESCAPE); }, 2},
        {"Enter on the focused Cancel", [this] { then_key(VK_RETURN); }, 0},
        {"hook presses Done", [] { PlatformTest_PressInNextDialog(IDOK); }, 1},
        {"hook presses Cancel", [] { PlatformTest_PressInNextDialog(1001); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        g_said.clear();
        c.act();
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), owner, name_dialog, 42), c.expected);
        EXPECT_EQ(g_said, (std::vector<std::string>{"init 42 1", "name New macros"}));
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_FALSE(FindWindowW(u"Dialog", nullptr)) << "the dialog is gone";
    }
}

TEST_F(Dialog, OpensFullScreenWithDoneOverItsDisabledOwnerAndItemsInDialogUnits) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    TemplateBuilder t = name_template();
    // Checks the open dialog from within its own loop; the Back key is queued behind this, so the
    // dialog stays up until the checks are through.
    then([&] {
        HWND dialog = GetForegroundWindow();
        WCHAR name[16] = {};
        GetClassNameW(dialog, name, 16);
        EXPECT_EQ(std::u16string(name), u"Dialog");
        EXPECT_EQ(text_of(dialog), u"Stepcaster 1.6");
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN);
        RECT r;
        GetWindowRect(dialog, &r);
        // The template asks for 240 by 200 at the top left, but name_dialog's SHInitDialog call
        // with SHIDIF_SIZEDLG stretches the dialog over 26 to 294.
        EXPECT_EQ(r.top, 26) << "the work area";
        EXPECT_EQ(r.bottom, 294);
        EXPECT_EQ(r.right - r.left, 240);
        // One dialog unit is one pixel at 96 dpi, from the dialog's client origin.
        GetWindowRect(GetDlgItem(dialog, 1001), &r);
        EXPECT_EQ(r.left, 160);
        EXPECT_EQ(r.top, 26 + 70);
        EXPECT_EQ(r.right, 220);
        EXPECT_EQ(r.bottom, 26 + 90);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1001)) << "the first tab stop";
        // Room for six units holds five characters and the terminator, so the label is cut to
        // "Enter".
        WCHAR cut[6];
        EXPECT_EQ(GetDlgItemTextW(dialog, 0, cut, 6), 5u);
        EXPECT_EQ(std::u16string(cut), u"Enter");
        // A missing item returns 0, sets the error and also empties the buffer, which still held
        // "Enter".
        EXPECT_EQ(GetDlgItemTextW(dialog, 77, cut, 6), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));
        EXPECT_EQ(std::u16string(cut), u"");
        EXPECT_TRUE(SetDlgItemTextW(dialog, 1000, u"Mail"));
    });
    then_key(VK_ESCAPE);
    g_said.clear();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), owner, name_dialog, 0), 2);
    EXPECT_EQ(GetForegroundWindow(), owner);
}

// The focus when the dialog was first activated; a command ends the dialog with its id.
HWND g_focus_when_activated = nullptr;
// Latches the first activation, so a later one can't overwrite the recorded focus; both globals
// must be reset before each run.
bool g_activated = false;

INT_PTR note_focus_on_activation(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE && !g_activated) {
        g_activated = true;
        g_focus_when_activated = GetFocus();
    }
    // The BN_CLICKED test, a zero high word, lets button clicks and Enter's IDOK through but
    // ignores the edit field's own notifications, which carry other codes. EndDialog's result
    // doubles as the procedure's "handled" answer.
    if (message == WM_COMMAND && HIWORD(wparam) == BN_CLICKED)
        return EndDialog(dialog, LOWORD(wparam));
    return message == WM_INITDIALOG;
}

// Keys typed as soon as the dialog is in front go to the focus of that moment: the template's
// first field has it before the dialog comes forward, and Tab goes on in the template's order
// (Enter on the button answers with the button's id).
TEST_F(Dialog, TheTemplatesFirstFieldHasTheFocusBeforeTheDialogComesForwardAndTabFollowsIt) {
    HWND owner = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Owner");
    TemplateBuilder t(WS_VISIBLE | DS_SETFONT, 0, 0, 0, 240, 200, u"Name");
    t.item(kStatic, u"Name:", 0, kItem, 20, 20, 200, 20);
    t.item(kEditItem, u"New macros", 1000, kItem | WS_TABSTOP, 20, 40, 200, 20);
    t.item(kButton, u"Cancel", 1001, kItem | WS_TABSTOP, 160, 70, 60, 20);
    // Enter in the field answers IDOK. One Tab reaches the button, whose id 1001 is then the
    // answer; a second Tab wraps round to the field and gives IDOK again.
    for (const auto& [tabs, answer] : {std::pair{0, IDOK}, {1, 1001}, {2, IDOK}}) {
        SCOPED_TRACE(tabs);
        g_activated = false;
        g_focus_when_activated = nullptr;
        HWND field = nullptr;
        then([&] {
            field = GetDlgItem(GetForegroundWindow(), 1000);
            EXPECT_EQ(GetFocus(), field);
        });
        for (int i = 0; i < tabs; ++i)
            then_key(VK_TAB);
        then_key(VK_RETURN);
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), owner, note_focus_on_activation, 0),
                  answer);
        // These come before the comparison because two null handles would compare equal in a run
        // where the dialog never came forward.
        ASSERT_TRUE(g_activated);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(g_focus_when_activated, field);
    }
}

// Leaves out SHInitDialog, so the dialog keeps the rectangle of its template, which the scaling
// test measures.
INT_PTR ok_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK)
        return EndDialog(dialog, 1);
    return message == WM_INITDIALOG;
}

TEST_F(Dialog, DialogUnitsScaleWithTheDisplaysDpi) {
    // At 192 dpi a dialog unit is two pixels: the dialog at 10, 30 and 200 wide covers 20 to 420
    // from 60 down, and the button at 160 starts 320 right of the dialog's edge and is 40 high.
    gdi_test::write_settings(root_, "screen=480x640\ndpi=192\n");
    TemplateBuilder t(WS_VISIBLE, 0, 10, 30, 200, 100, u"Big");
    t.item(kButton, u"OK", IDOK, kItem | WS_TABSTOP, 160, 70, 60, 20);
    then([] {
        HWND dialog = GetForegroundWindow();
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 60);
        EXPECT_EQ(r.right, 420);
        GetWindowRect(GetDlgItem(dialog, IDOK), &r);
        EXPECT_EQ(r.left, 20 + 320);
        EXPECT_EQ(r.bottom - r.top, 40);
    });
    then_tap(IDOK);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, ok_dialog, 0), 1);
}

// The stop square: no items, topmost, never activated, ended by the first pen-down on it.
INT_PTR stop_square(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONDOWN) {
        EndDialog(dialog, 5);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Dialog, UnactivatedTopmostDialogWithoutItemsEndsOnItsOwnPenDown) {
    HWND front = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Front");
    SetForegroundWindow(front);
    // Ten units square at 115, 150, so the pen at 120, 155 lands in its middle.
    TemplateBuilder t(WS_VISIBLE | WS_MAXIMIZEBOX, WS_EX_NOACTIVATE | WS_EX_TOPMOST, 115, 150, 10,
                      10, u"");
    then([front] {
        EXPECT_EQ(GetForegroundWindow(), front) << "never activated";
        PlatformTest_Pen(WM_LBUTTONDOWN, 120, 155);
        PlatformTest_Pen(WM_LBUTTONUP, 120, 155);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), nullptr, stop_square, 0), 5);
}

// A box over a dialog over an outer loop: the quit posted in the box ends the box, then the
// dialog (with 0), then the outer loop.
TEST_F(Dialog, QuitPostedInABoxOverADialogEndsEachLoopInTurn) {
    TemplateBuilder t = name_template();
    std::vector<std::string> order;
    // Three levels, each queued before the call that blocks: the outer action opens the dialog
    // from the test's loop, the next opens the box from the dialog's loop, and the last posts the
    // quit from the box's loop. The log lines are pushed as the calls return, so the innermost
    // comes first. The box answers 7, IDNO, as Back does.
    then([&] {
        then([&] {
            then([] { PostQuitMessage(3); });
            order.push_back("box " +
                            std::to_string(MessageBoxW(GetForegroundWindow(), u"Overwrite?",
                                                       u"Stepcaster 1.6", MB_YESNO)));
        });
        order.push_back("dialog " + std::to_string(DialogBoxIndirectParamW(
                                        nullptr, t.get(), nullptr, name_dialog, 0)));
    });
    MSG m;
    // GetMessageW gives 0 for WM_QUIT, so this loop ends only if the quit is passed on after both
    // inner loops have seen it.
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    order.push_back("outer quit " + std::to_string(int(m.wParam)));
    EXPECT_EQ(order, (std::vector<std::string>{"box 7", "dialog 0", "outer quit 3"}));
}

TEST_F(Dialog, RefusesBadTemplatesUnknownClassesAndBadOwnersWithALogLine) {
    HWND gone = make(WS_VISIBLE);
    DestroyWindow(gone);
    TemplateBuilder unknown(WS_VISIBLE, 0, 0, 0, 100, 100, u"x");
    // A good item ahead of the bad one means something has already been made when item 1 fails, so
    // the check that no dialog remains covers the clean-up.
    unknown.item(kStatic, u"label", 0, kItem, 0, 0, 50, 10);
    unknown.item(u"NOPE", u"", 5, kItem, 0, 20, 50, 10);
    TemplateBuilder too_many(WS_VISIBLE, 0, 0, 0, 100, 100, u"x");
    too_many.set_count(DIALOG_MAX_ITEMS + 1);
    TemplateBuilder long_title(WS_VISIBLE, 0, 0, 0, 100, 100, std::u16string(2000, u'x'));
    TemplateBuilder extended(WS_VISIBLE, 0, 0, 0, 100, 100, u"x");
    // A first word of 1 and a second of 0xFFFF mark the extended template format.
    extended.bytes()[0] = 1, extended.bytes()[1] = 0, extended.bytes()[2] = 0xFF,
    extended.bytes()[3] = 0xFF;
    TemplateBuilder with_menu(WS_VISIBLE, 0, 0, 0, 100, 100, u"x");
    with_menu.bytes()[18] = 0xFF, with_menu.bytes()[19] = 0xFF; // the menu by number
    with_menu.text(u"");                                        // the title moves down
    TemplateBuilder fine(WS_VISIBLE, 0, 0, 0, 100, 100, u"x");
    struct Case {
        const DLGTEMPLATE* dialog;
        HWND owner;
        std::string logged;
    };
    const Case cases[] = {
        {unknown.get(), nullptr, "item 1 of class \"NOPE\" could not be made"},
        {too_many.get(), nullptr, "the template has more items than a dialog allows"},
        {long_title.get(), nullptr, "a text is longer than a template allows"},
        {extended.get(), nullptr, "extended dialog templates are not supported"},
        {with_menu.get(), nullptr, "dialog menus and dialog classes are not supported"},
        {nullptr, nullptr, "there is no template"},
        {fine.get(), gone, "the owner is not a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, c.dialog, c.owner, name_dialog, 0), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "DialogBoxIndirectParamW: " + c.logged + "\n");
        EXPECT_FALSE(FindWindowW(u"Dialog", nullptr)) << "nothing is left behind";
    }
    EXPECT_FALSE(EndDialog(runner_, 0)) << "not a dialog";
    SHINITDLGINFO info{SHIDIM_FLAGS, gone, SHIDIF_DONEBUTTON};
    EXPECT_FALSE(SHInitDialog(&info));
    EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(Dialog, SystemClassesWorkOutsideDialogs) {
    HWND parent = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Form");
    HWND label = CreateWindowExW(0, u"static", u"Hello", kItem, 10, 10, 100, 20, parent, nullptr,
                                 nullptr, nullptr);
    // Made by atom where the label is made by name. For a child window the menu argument carries
    // its id, here 9.
    HWND button = CreateWindowExW(0, MAKEINTATOM(kButton), u"Go", kItem, 10, 40, 60, 24, parent,
                                  reinterpret_cast<HMENU>(LONG_PTR(9)), nullptr, nullptr);
    ASSERT_TRUE(label);
    ASSERT_TRUE(button);
    created_.insert(created_.begin(), {label, button});
    // A press that leaves the button before the release is no click.
    PlatformTest_Pen(WM_LBUTTONDOWN, 20, 26 + 50);
    // The parent starts at y 26, so the button covers 10 to 70 across and 66 to 90 down: 20, 76 is
    // inside and 200, 200 is outside. Only the second press, released at 21, 77, counts.
    PlatformTest_Pen(WM_MOUSEMOVE, 200, 200);
    PlatformTest_Pen(WM_LBUTTONUP, 200, 200);
    PlatformTest_Pen(WM_LBUTTONDOWN, 20, 26 + 50);
    PlatformTest_Pen(WM_LBUTTONUP, 21, 26 + 51);
    pump();
    const std::vector<window_test::Seen> commands = window_test::seen_of(parent, WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wparam, MAKEWPARAM(9, BN_CLICKED));
    EXPECT_EQ(commands[0].lparam, reinterpret_cast<LPARAM>(button));
    EnableWindow(button, FALSE);
    PlatformTest_Pen(WM_LBUTTONDOWN, 20, 26 + 50);
    PlatformTest_Pen(WM_LBUTTONUP, 20, 26 + 50);
    pump();
    EXPECT_EQ(window_test::seen_of(parent, WM_COMMAND).size(), 1u) << "a greyed button is still";
}

} // namespace
} // namespace dialog_test

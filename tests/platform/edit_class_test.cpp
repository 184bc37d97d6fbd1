// The system class "EDIT": messages and keys against the text, the selection and the
// notifications they give its parent, surrogate pairs kept whole, and a dialog naming the class by
// its atom.
#include "tests/platform/dialog_fixture.h"
#include "tests/platform/dialog_template_builder.h"

#include "platform/keys.h"
#include "platform/menubar.h"

namespace dialog_test {
namespace {

using window_test::seen_of;

// The predefined atom of the edit class; the template builder writes it after 0xFFFF where a class
// name would otherwise stand.
constexpr WORD kEdit = 0x0081;

// One focused edit with the id 7 in a visible parent. Tests drive it with messages or injected
// keys, then compare its text, its selection and the WM_COMMAND messages the journal holds for the
// parent.
class EditClass : public DialogFixture {
public:
    void SetUp() override {
        DialogFixture::SetUp();
        parent_ = make(WS_VISIBLE, nullptr, RECT{0, 26, 240, 294}, u"Parent");
        // The class is named in lower case here and in upper case for the second edit below, so
        // both spellings have to find it.
        edit_ = make(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, parent_,
                     RECT{10, 10, 210, 34}, u"", u"edit");
        ASSERT_TRUE(edit_);
        // The id is set after creation; WM_COMMAND carries it in the low word of wParam, where
        // notifications() looks for it.
        SetWindowLongW(edit_, GWL_ID, 7);
        // Injected keys go to the window with the focus, so without this no typing would reach the
        // edit.
        SetFocus(edit_);
        pump();
    }

    // The notification codes the parent got since the last call.
    std::vector<int> notifications() {
        // Codes come back in the order they arrived. Each must name the id 7 and the handle of
        // edit_, so this fails once another control has notified the parent.
        std::vector<int> codes;
        for (const auto& s : seen_of(parent_, WM_COMMAND)) {
            EXPECT_EQ(LOWORD(s.wparam), 7);
            EXPECT_EQ(reinterpret_cast<HWND>(s.lparam), edit_);
            codes.push_back(HIWORD(s.wparam));
        }
        // Empties the whole journal, so the next call reports only what happened after this one.
        window_test::Journal::get().clear();
        return codes;
    }

    void pump_input() { pump(); }
    // Shift goes down before the key and up after it, so the key falls within the time it is held.
    // The pump runs once, when both are up again.
    void key(UINT vk, bool shift = false) {
        if (shift)
            PlatformTest_Key(VK_SHIFT, TRUE);
        PlatformTest_Key(vk, TRUE);
        PlatformTest_Key(vk, FALSE);
        if (shift)
            PlatformTest_Key(VK_SHIFT, FALSE);
        pump();
    }

    // EM_GETSEL reports the range twice, through the two pointers and packed in its result, and
    // both must agree. The start value 99 lies beyond the texts used here, so a pointer left
    // unwritten shows up as a mismatch.
    std::pair<int, int> selection() {
        DWORD first = 99, last = 99;
        const LRESULT both = SendMessageW(edit_, EM_GETSEL, WPARAM(&first), LPARAM(&last));
        EXPECT_EQ(LOWORD(both), first);
        EXPECT_EQ(HIWORD(both), last);
        return {int(first), int(last)};
    }

    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(EditClass, MessagesAndKeysChangeTextSelectionAndNotifyTheParent) {
    constexpr int kChange = EN_CHANGE;
    // Four code units: a at 0, the pair at 1 and 2, b at 3. The caret may stand at 0, 1, 3 or 4;
    // position 2 would split the pair, so a selection asked to end there ends at 1.
    const std::u16string pair = u"a\U0001F600b"; // a, a surrogate pair, b
    struct Case {
        const char* what;
        std::u16string text;
        // Passed to EM_SETSEL as they are. The anchor may lie after the caret: 3 and 1 in "abcd"
        // select "bc". The expected selection is always start first.
        int anchor, caret;
        std::function<void(EditClass&)> act;
        std::u16string expected;
        std::pair<int, int> selection;
        std::vector<int> codes;
    };
    // The returned action keeps only the pointer, so the text must outlive it; string literals do.
    // All characters are injected before the queue is pumped.
    auto chars = [](const char16_t* typed) {
        return [typed](EditClass& t) {
            for (const char16_t* c = typed; *c; ++c)
                PlatformTest_Char(*c);
            t.pump_input();
        };
    };
    auto press = [](UINT vk, bool shift = false) {
        return [vk, shift](EditClass& t) { t.key(vk, shift); };
    };
    // In the first row "ell" is selected: e replaces it, giving "heo", then y goes in at 2, giving
    // "heyo" with the caret at 3. Each character changes the text, hence two EN_CHANGE codes.
    const std::vector<Case> cases = {
        {"typing replaces the selection",
         u"hello",
         1,
         4,
         chars(u"ey"),
         u"heyo",
         {3, 3},
         {kChange, kChange}},
        {"control characters are not typed",
         u"ab",
         2,
         2,
         chars(u"\x03\x16\x7F"),
         u"ab",
         {2, 2},
         {}},
        {"Backspace erases before the caret",
         u"abc",
         2,
         2,
         press(VK_BACK),
         u"ac",
         {1, 1},
         {kChange}},
        {"Backspace at the start does nothing", u"abc", 0, 0, press(VK_BACK), u"abc", {0, 0}, {}},
        {"Backspace erases a selection only",
         u"abcd",
         3,
         1,
         press(VK_BACK),
         u"ad",
         {1, 1},
         {kChange}},
        {"Del erases after the caret", u"abc", 1, 1, press(VK_DELETE), u"ac", {1, 1}, {kChange}},
        {"Del at the end does nothing", u"abc", 3, 3, press(VK_DELETE), u"abc", {3, 3}, {}},
        {"Left and Right move the caret",
         u"abc",
         1,
         1,
         [](EditClass& t) {
             // The caret goes from 1 to 2, 3 and back to 2; moving it sends no notification.
             t.key(VK_RIGHT);
             t.key(VK_RIGHT);
             t.key(VK_LEFT);
         },
         u"abc",
         {2, 2},
         {}},
        {"Left without Shift collapses a selection to its start",
         u"abcd",
         1,
         3,
         press(VK_LEFT),
         u"abcd",
         {1, 1},
         {}},
        {"Shift with Left selects",
         u"abcd",
         3,
         3,
         [](EditClass& t) {
             // The anchor stays at 3 while the caret goes to 2 and then 1, so the range reported
             // is 1 to 3.
             t.key(VK_LEFT, true);
             t.key(VK_LEFT, true);
         },
         u"abcd",
         {1, 3},
         {}},
        {"Shift with Home and End selects",
         u"abcd",
         2,
         2,
         press(VK_HOME, true),
         u"abcd",
         {0, 2},
         {}},
        {"End moves to the end", u"abcd", 0, 0, press(VK_END), u"abcd", {4, 4}, {}},
        {"Home then typing inserts at the start",
         u"bc",
         2,
         2,
         [chars](EditClass& t) {
             t.key(VK_HOME);
             chars(u"a")(t);
         },
         u"abc",
         {1, 1},
         {kChange}},
        {"Right steps over a surrogate pair", pair, 1, 1, press(VK_RIGHT), pair, {3, 3}, {}},
        {"Backspace erases a surrogate pair whole",
         pair,
         3,
         3,
         press(VK_BACK),
         u"ab",
         {1, 1},
         {kChange}},
        {"Del erases a surrogate pair whole",
         pair,
         1,
         1,
         press(VK_DELETE),
         u"ab",
         {1, 1},
         {kChange}},
        {"EM_SETSEL never ends inside a pair", pair, 0, 2, [](EditClass&) {}, pair, {0, 1}, {}},
        {"EM_SETSEL -1 to the end selects all",
         u"abc",
         0,
         -1,
         [](EditClass&) {},
         u"abc",
         {0, 3},
         {}},
        {"WM_SETTEXT notifies and puts the caret at the start",
         u"abc",
         3,
         3,
         [](EditClass& t) { SetWindowTextW(t.edit_, u"xyz"); },
         u"xyz",
         {0, 0},
         {kChange}},
        {"read-only refuses typing and erasing",
         u"abc",
         1,
         1,
         [chars](EditClass& t) {
             // Read-only stops changes, not movement: the text stays "abc" while Right still takes
             // the caret from 1 to 2.
             EXPECT_EQ(SendMessageW(t.edit_, EM_SETREADONLY, TRUE, 0), TRUE);
             chars(u"x")(t);
             t.key(VK_BACK);
             t.key(VK_DELETE);
             t.key(VK_RIGHT);
             // The cases share one edit, so the style must be taken off again for those that
             // follow.
             SendMessageW(t.edit_, EM_SETREADONLY, FALSE, 0);
         },
         u"abc",
         {2, 2},
         {}},
        {"the message loops' key resend is ignored",
         u"abc",
         3,
         3,
         [](EditClass& t) { SendMessageW(t.edit_, WM_USER + 2, 'X', 'x'); },
         u"abc",
         {3, 3},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(edit_, c.text.c_str());
        SendMessageW(edit_, EM_SETSEL, WPARAM(c.anchor), LPARAM(c.caret));
        // Setting the text raises EN_CHANGE itself; dropping it here leaves only the codes that
        // the action causes.
        notifications();
        c.act(*this);
        EXPECT_EQ(text_of(edit_), c.expected);
        // The length counts UTF-16 code units, so a surrogate pair counts as two.
        EXPECT_EQ(GetWindowTextLengthW(edit_), int(c.expected.size()));
        EXPECT_EQ(selection(), c.selection);
        EXPECT_EQ(notifications(), c.codes);
    }
}

TEST_F(EditClass, FocusChangesAndTheBackKeyNotifyAndErase) {
    HWND other = make(WS_CHILD | WS_VISIBLE, parent_, RECT{10, 50, 50, 70}, u"", u"EDIT");
    SetWindowLongW(other, GWL_ID, 8);
    notifications();
    SetFocus(other);
    std::vector<int> codes;
    // With two edits the sender matters, so its id is packed with the code: losing the focus gives
    // 7512 for the first edit, then gaining it gives 8256 for the second.
    for (const auto& s : seen_of(parent_, WM_COMMAND))
        codes.push_back(int(LOWORD(s.wparam)) * 1000 + HIWORD(s.wparam));
    EXPECT_EQ(codes, (std::vector<int>{7000 + EN_KILLFOCUS, 8000 + EN_SETFOCUS}));

    SetFocus(edit_);
    SetWindowTextW(edit_, u"name");
    SendMessageW(edit_, EM_SETSEL, 4, 4);
    // The focus coming back made the edit with the id 8 notify too, which notifications() would
    // report as a failure, so the journal is cleared directly.
    window_test::Journal::get().clear();
    // The back key arrives as a press and a release, key code in the high word and modifiers in
    // the low. Together they erase one character and notify once.
    SHSendBackToFocusWindow(WM_HOTKEY, 0, MAKELPARAM(0, VK_TBACK));
    SHSendBackToFocusWindow(WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, VK_TBACK));
    EXPECT_EQ(text_of(edit_), u"nam");
    EXPECT_EQ(notifications(), std::vector<int>{EN_CHANGE});
}

TEST_F(EditClass, TapPutsTheCaretAtTheNearestBoundaryAndDragSelects) {
    // Eight narrow letters end well short of the right edge of the 200-pixel box, so the drag
    // below finishes beyond the text.
    SetWindowTextW(edit_, u"iiiiiiii");
    RECT r;
    GetWindowRect(edit_, &r);
    PlatformTest_Pen(WM_LBUTTONDOWN, r.left + 1, r.top + 5);
    pump();
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 0})) << "left of the text";
    // The anchor stays at 0, where the pen went down; a point past the last letter counts as the
    // end, 8.
    PlatformTest_Pen(WM_MOUSEMOVE, r.right - 2, r.top + 5);
    PlatformTest_Pen(WM_LBUTTONUP, r.right - 2, r.top + 5);
    pump();
    EXPECT_EQ(selection(), (std::pair<int, int>{0, 8})) << "dragged past the end";
    EXPECT_EQ(GetFocus(), edit_);
}

// Ends with 1 if the edit holds the expected name at IDOK, otherwise with 2, so the caller can
// tell a wrong text from a right one.
INT_PTR edit_dialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
        WCHAR name[32] = {};
        GetDlgItemTextW(dialog, 1000, name, 32);
        return EndDialog(dialog, std::u16string(name) == u"New macros 2" ? 1 : 2);
    }
    // TRUE for WM_INITDIALOG lets the dialog manager give the focus to the first tab stop; FALSE
    // leaves other messages to default handling.
    return message == WM_INITDIALOG;
}

TEST_F(EditClass, DialogTemplateNamingTheAtomMakesAnEditThatTakesTyping) {
    TemplateBuilder t(WS_VISIBLE | DS_SETFONT, 0, 0, 0, 240, 200, u"Name");
    t.item(kEdit, u"New macros", 1000,
           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 20, 40, 200, 20);
    // The steps are queued beforehand because DialogBoxIndirectParamW returns only when the dialog
    // has ended.
    then([] {
        HWND edit = GetDlgItem(GetForegroundWindow(), 1000);
        WCHAR name[8] = {};
        GetClassNameW(edit, name, 8);
        EXPECT_EQ(std::u16string(name), u"EDIT");
        EXPECT_EQ(GetFocus(), edit) << "the first tab stop";
        // "New macros" is 10 characters long, so the caret goes to its end and the typing below
        // makes "New macros 2".
        SendMessageW(edit, EM_SETSEL, 10, 10);
    });
    then([] {
        PlatformTest_Char(u' ');
        PlatformTest_Char(u'2');
    });
    // The template has no button, yet Enter must still reach edit_dialog as IDOK.
    then_key(VK_RETURN);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t.get(), parent_, edit_dialog, 0), 1);
}

} // namespace
} // namespace dialog_test

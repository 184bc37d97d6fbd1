// The edit control on Pocket PC with the fixed test font (8 pixels a character, blocks 7 x 12 at
// the top of a 16-pixel line) and the test clock: the boundary under the pen, word selection,
// keys by families, the clipboard, the context menu, scrolling with the caret and selection
// drawn, the caret's blink and surrogate pairs kept whole.
#include "tests/ui/controls/control_fixture.h"
#include "tests/ui/controls/skin_pictures.h"
#include "ui/controls/control_edit.h"
#include "ui/controls/control_edit_native.h"
#include "ui/controls/posted_message_box.h"
#include "ui/menus/native_menu.h"

#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/keys.h"
#include "platform/menu_test_hooks.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace controls_test;
using paint_test::BackBuffer;
using ui::ControlEdit;

// The same string goes into `source.fonts` and into each edit node's Normal font, so the skin
// source and the nodes name one font.
const char16_t kFont[] = u"12 0 0 0 TalkmeshTestFixed";
constexpr ui::Colour kRedText{255, 0, 0, 255};
constexpr ui::Colour kGreenText{0, 255, 0, 255};

using Edit = Recording<ControlEdit>;

// The clipboard's text, or "(none)".
std::u16string clipboard_text() {
    // A marker, not an empty string, so that a clipboard without Unicode text can be told from one
    // holding empty text.
    std::u16string text = u"(none)";
    if (OpenClipboard(nullptr)) {
        // The handle serves directly as the text's address. The length comes from the block's
        // size, not from a search for the zero, so the closing zero is part of the result: a
        // copied "ell" comes back as four units, and expectations have to add `u'\0'`.
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT))
            text.assign(static_cast<const char16_t*>(block), LocalSize(block) / 2);
        CloseClipboard();
    }
    return text;
}

// Puts `bytes` raw on the clipboard as Unicode text.
void put_clipboard(const std::u16string& units, std::size_t bytes) {
    // A failed ASSERT leaves only this helper; the calling test goes on with the clipboard as it
    // was.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The block is zero-filled, so bytes beyond the text act as its terminator: "PASTE" with 12
    // bytes is 10 bytes of text and one zero unit. With fewer bytes the text is cut, which is how
    // the paste test makes blocks of odd size or with no zero.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, UINT(bytes));
    std::memcpy(block, units.data(), std::min(bytes, units.size() * 2));
    // After this call the system owns the block, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Fixture for the edit that draws itself. "strip" sits at (0, 0) with no border, so picture
// columns and text positions coincide; "edit" has a border and an offset, to show that both are
// taken into account; "secret" carries the properties that end in a report.
class EditTest : public ControlFixture {
protected:
    // The fonts, pictures and nodes are all in place before `build_form`, because the edits are
    // then created on that form by node name. Each reference from `edit_node` is finished with
    // before the next node is added, so nothing depends on earlier nodes staying where they are.
    void SetUp() override {
        ControlFixture::SetUp();
        source.fonts = {kFont};
        source.pictures = {u"blue"};
        root.write_picture("\\skins\\default\\blue.bmp", {"B"});
        // 12 pixels of text area at (12, 20): BorderMin (2, 0).
        skin_tools::Element& inset = edit_node(u"edit", {10, 20}, {16, 16});
        inset.points.push_back({u"BorderMin", {2, 0}});
        edit_node(u"strip", {0, 0}, {40, 16});
        skin_tools::Element& secret = edit_node(u"secret", {0, 40}, {40, 16});
        secret.strings = {{u"PasswordChar", u"*"}, {u"InputMode", u"digits"}};
        secret.integers = {{u"Readonly", 1}};
        build_form(true);
    }

    // Three colours keep the parts apart in a painted picture: R is plain text, G is selected
    // text, and B is the one-pixel blue picture stretched under the selection.
    skin_tools::Element& edit_node(const std::u16string& name, Point position, Point size) {
        skin_tools::Element& e = add(placed(name, position, size));
        e.fonts = {{u"Normal", kFont}};
        e.colors = {{u"Normal", kRedText}, {u"SelectionFocused", kGreenText}};
        e.pictures = {stretched(u"Selection", u"blue")};
        return e;
    }

    // The text goes in before the selection because `set_text` moves a selection end that stood at
    // the old end of the text; a selection set first would be shifted. The journal is cleared
    // last, so a test sees only the events it causes itself.
    std::unique_ptr<Edit> make_edit(const std::u16string& name, const std::u16string& text,
                                    int anchor, int caret) {
        auto edit = std::make_unique<Edit>(form.get(), name, 0);
        edit->label = "edit";
        edit->journal = &journal;
        edit->handles = {"clicked", "text_changed"};
        edit->set_text(text);
        edit->set_selection(anchor, caret);
        journal.clear();
        return edit;
    }

    // Returns one string per pixel row. The buffer starts at the form's origin and reaches just to
    // the edit's far corner, so row and column numbers are form coordinates. Tests also call this
    // for its effect on the edit: painting measures the characters that `index_at` needs and
    // brings `scroll_x` up to date.
    std::vector<std::string> painted(ControlEdit& edit) {
        BackBuffer buffer(edit.position().x + edit.size().x, edit.position().y + edit.size().y);
        buffer.fill(paint_test::kBlack);
        ui::Canvas canvas(buffer.dc(), {0, 0}, form->size());
        edit.paint(canvas, {0, 0}, form->size());
        return buffer.picture();
    }

    // A key with modifiers held: "c" Ctrl, "s" Shift.
    bool press(ControlEdit& edit, ui::KeyCode code, const std::string& held = "") {
        // `on_key_down` receives only the key code, so modifiers are pressed as real key state
        // around the call and released afterwards; otherwise they would still be held in the next
        // table row.
        const bool ctrl = held.find('c') != std::string::npos;
        const bool shift = held.find('s') != std::string::npos;
        if (ctrl)
            key(VK_CONTROL, true);
        if (shift)
            key(VK_SHIFT, true);
        const bool handled = edit.on_key_down(code);
        if (ctrl)
            key(VK_CONTROL, false);
        if (shift)
            key(VK_SHIFT, false);
        return handled;
    }
};

// Letter codes run on from `KEY_A`, so C is 2 further, V 21 and X 23.
constexpr ui::KeyCode kC = ui::KeyCode(ui::KEY_A + 2);
constexpr ui::KeyCode kV = ui::KeyCode(ui::KEY_A + 21);
constexpr ui::KeyCode kX = ui::KeyCode(ui::KEY_A + 23);

TEST_F(EditTest, IndexAtTakesTheNearestBoundaryOnceMeasured) {
    auto edit = make_edit(u"strip", u"abcd", 0, 0);
    // Once painted, x 30 would give 4; with no measured characters yet the answer is 0.
    EXPECT_EQ(edit->index_at({30, 8}), 0) << "before the first paint";
    painted(*edit);
    // Characters are 8 wide from x 0: the middle of the first is at 4.
    const std::pair<int, int> cases[] = {{-5, 0}, {3, 0},  {4, 1},  {11, 1}, {12, 2},
                                         {27, 3}, {28, 4}, {31, 4}, {200, 4}};
    // The boundaries lie at 0, 8, 16, 24 and 32, and a tie goes to the right one: x 11 is nearer 8
    // and gives 1, while x 12 is midway between 8 and 16 and gives 2. Points outside the text give
    // its first or last boundary.
    for (auto [x, index] : cases)
        EXPECT_EQ(edit->index_at({x, 8}), index) << "x " << x;
    auto inset = make_edit(u"edit", u"abcd", 0, 0);
    painted(*inset);
    // Here the text starts at x 12, the node's 10 plus the border's 2, so x 16 is 4 pixels into
    // the first character and already gives boundary 1.
    EXPECT_EQ(inset->index_at({11, 28}), 0) << "left of the text area";
    EXPECT_EQ(inset->index_at({16, 28}), 1);
}

TEST_F(EditTest, DoubleTapSelectsTheWordAndTheSpaceAfterIt) {
    auto edit = make_edit(u"strip", u"ab cd", 0, 0);
    painted(*edit);
    const struct {
        int x;
        int anchor, caret;
    } cases[] = {{8, 0, 3}, {15, 0, 3}, {25, 3, 5}, {39, 3, 5}};
    // The columns are "ab" at 0 to 15, the space at 16 to 23 and "cd" at 24 to 39. The pen at 15
    // is nearest the boundary after "b" and at 39 nearest the end of the text, yet both still
    // select the word they touch. "cd" has no space after it, so its selection stops at 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        edit->on_pen_down({c.x, 8}, true);
        edit->on_pen_up({c.x, 8}, true);
        EXPECT_EQ(edit->anchor(), c.anchor);
        EXPECT_EQ(edit->caret(), c.caret);
    }
    // A double tap reports one click, so four rows leave four entries.
    EXPECT_EQ(journal.take(), "edit.clicked strip | edit.clicked strip | edit.clicked strip | "
                              "edit.clicked strip");
}

TEST_F(EditTest, KeysMoveEraseAndUseTheClipboardByFamily) {
    // Four units: "a" at 0, the pair at 1 and 2, "b" at 3. The caret may stand at 0, 1, 3 or 4, so
    // one step over the pair goes from 1 to 3.
    const std::u16string pair = u"a\U0001F600b";
    const struct {
        const char* what;
        std::u16string text;
        // `anchor` is the end that stays while Shift is held and `caret` the end that moves: from
        // 3, 3 Shift+Left gives 3, 2. Without Shift both end up together.
        int anchor, caret;
        ui::KeyCode key;
        const char* held;
        // False means the edit leaves the key to others. A key it knows is taken even when there
        // is nothing to do, such as Left at 0 or Del at the end. Ctrl+Left first skips spaces and
        // then the word: in "ab cd  ef" it goes from 7 back over both spaces and "cd" to 3.
        bool handled;
        std::u16string after;
        int after_anchor, after_caret;
    } cases[] = {
        {"Left", u"ab cd", 2, 2, ui::KEY_LEFT, "", true, u"ab cd", 1, 1},
        {"Left at the start", u"ab", 0, 0, ui::KEY_LEFT, "", true, u"ab", 0, 0},
        {"Shift+Left selects", u"ab cd", 3, 3, ui::KEY_LEFT, "s", true, u"ab cd", 3, 2},
        {"Shift+Left at 0 keeps the selection", u"ab", 2, 0, ui::KEY_LEFT, "s", true, u"ab", 2, 0},
        {"Ctrl+Left to the word start", u"ab cd ef", 7, 7, ui::KEY_LEFT, "c", true, u"ab cd ef", 6,
         6},
        {"Ctrl+Left over spaces", u"ab cd  ef", 7, 7, ui::KEY_LEFT, "c", true, u"ab cd  ef", 3, 3},
        {"Ctrl+Shift+Left", u"ab cd", 5, 5, ui::KEY_LEFT, "cs", true, u"ab cd", 5, 3},
        {"Right", u"ab", 0, 0, ui::KEY_RIGHT, "", true, u"ab", 1, 1},
        {"Right at the end", u"ab", 2, 2, ui::KEY_RIGHT, "", true, u"ab", 2, 2},
        {"Ctrl+Right to the next word", u"ab cd", 0, 0, ui::KEY_RIGHT, "c", true, u"ab cd", 3, 3},
        {"Shift+Right", u"ab", 0, 0, ui::KEY_RIGHT, "s", true, u"ab", 0, 1},
        {"Home", u"ab", 2, 2, ui::KEY_HOME, "", true, u"ab", 0, 0},
        {"Shift+End", u"abc", 1, 1, ui::KEY_END, "s", true, u"abc", 1, 3},
        {"Backspace", u"abc", 2, 2, ui::KEY_BACKSPACE, "", true, u"ac", 1, 1},
        {"Backspace at 0", u"abc", 0, 0, ui::KEY_BACKSPACE, "", true, u"abc", 0, 0},
        {"Backspace, selected left to right", u"abcd", 1, 3, ui::KEY_BACKSPACE, "", true, u"ad", 1,
         1},
        {"Backspace, selected right to left", u"abcd", 3, 2, ui::KEY_BACKSPACE, "", true, u"ad", 1,
         1},
        {"Del", u"abc", 1, 1, ui::KEY_DEL, "", true, u"ac", 1, 1},
        {"Del at the end", u"abc", 3, 3, ui::KEY_DEL, "", true, u"abc", 3, 3},
        {"Insert alone", u"abc", 1, 1, ui::KEY_INSERT, "", false, u"abc", 1, 1},
        {"C without Ctrl", u"abc", 1, 1, kC, "", false, u"abc", 1, 1},
        {"another key", u"abc", 1, 1, ui::KEY_UP, "", false, u"abc", 1, 1},
        {"Right over a pair", pair, 1, 1, ui::KEY_RIGHT, "", true, pair, 3, 3},
        {"Left over a pair", pair, 3, 3, ui::KEY_LEFT, "", true, pair, 1, 1},
        {"Backspace erases a pair", pair, 3, 3, ui::KEY_BACKSPACE, "", true, u"ab", 1, 1},
        {"Del erases a pair", pair, 1, 1, ui::KEY_DEL, "", true, u"ab", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh edit for each row, so that no row starts from the result of the one before.
        auto edit = make_edit(u"strip", c.text, c.anchor, c.caret);
        EXPECT_EQ(press(*edit, c.key, c.held), c.handled);
        EXPECT_EQ(edit->text(), c.after);
        EXPECT_EQ(edit->anchor(), c.after_anchor);
        EXPECT_EQ(edit->caret(), c.after_caret);
    }

    // The clipboard chords: copy, cut and paste through each of their keys.
    const struct {
        ui::KeyCode key;
        const char* held;
        // The selection 1 to 4 of "hello" is "ell": copying leaves the text, cutting leaves "ho",
        // and pasting puts the clipboard between "h" and "o".
        std::u16string after;
        std::u16string clipboard;
    } chords[] = {
        {kC, "c", u"hello", u"ell"},     {ui::KEY_INSERT, "c", u"hello", u"ell"},
        {kX, "c", u"ho", u"ell"},        {ui::KEY_DEL, "s", u"ho", u"ell"},
        {kV, "c", u"hPASTEo", u"PASTE"}, {ui::KEY_INSERT, "s", u"hPASTEo", u"PASTE"},
    };
    for (const auto& c : chords) {
        SCOPED_TRACE(std::to_string(int(c.key)) + c.held);
        // A known text is put there before each chord, so a copy or cut has to replace it and a
        // paste has to leave it.
        put_clipboard(u"PASTE", 12);
        auto edit = make_edit(u"strip", u"hello", 1, 4);
        EXPECT_TRUE(press(*edit, c.key, c.held));
        EXPECT_EQ(edit->text(), c.after);
        // `clipboard_text` returns the whole block, so this also checks that a copy stores one
        // closing zero and nothing after it.
        EXPECT_EQ(clipboard_text(), c.clipboard + u'\0');
    }
}

TEST_F(EditTest, KeysWhileDraggingAreNotTakenAndTypingIsSwallowed) {
    auto edit = make_edit(u"strip", u"abc", 3, 3);
    painted(*edit);
    // The pen goes down near boundary 0 and stays down, so the next two calls come in the middle
    // of a drag.
    edit->on_pen_down({2, 8}, false);
    EXPECT_FALSE(press(*edit, ui::KEY_BACKSPACE));
    // The character is reported as taken but dropped, unlike Backspace above, which is refused.
    // The text stays "abc" in both cases.
    EXPECT_TRUE(edit->on_char(u"x"));
    EXPECT_EQ(edit->text(), u"abc");
    // x 19 is nearest boundary 2 at 16, so the drag selects "ab".
    edit->on_pen_move({19, 8});
    edit->on_pen_up({19, 8}, false);
    EXPECT_EQ(edit->anchor(), 0);
    EXPECT_EQ(edit->caret(), 2) << "the pen selected as it moved";
    // Typing replaces the selection: "ab" gives way to "x", which leaves "xc" with the caret after
    // the "x", and "yz" then goes in there.
    EXPECT_TRUE(edit->on_char(u"x"));
    EXPECT_TRUE(edit->on_char(u"")) << "an empty input-method result changes nothing";
    EXPECT_TRUE(edit->on_char(u"yz"));
    EXPECT_EQ(edit->text(), u"xyzc");
    // Only "x" and "yz" are reported as changes; the character swallowed during the drag and the
    // empty string leave no entry.
    EXPECT_EQ(journal.take(), "edit.clicked strip | edit.text_changed strip | "
                              "edit.text_changed strip");
}

TEST_F(EditTest, PasteTakesWellFormedTextUpToALineBreakAndCopyNeedsASelection) {
    const struct {
        const char* what;
        std::u16string units;
        // The size of the block decides as much as its units. The last unit counts as the
        // terminator whatever it holds, so "xy" in 4 bytes pastes only "x". An odd size or less
        // than one unit is refused, and then even the selection is kept.
        std::size_t bytes;
        std::u16string after;
    } cases[] = {
        {"text and its zero", u"xy", 6, u"axyd"},
        {"a line break ends it", u"x\ny", 8, u"axd"},
        {"a leading line break only removes the selection", u"\nxy", 8, u"ad"},
        {"odd size", u"xy", 5, u"abcd"},
        {"under two bytes", u"x", 1, u"abcd"},
        {"no zero: the last unit is dropped", u"xy", 4, u"axd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_clipboard(c.units, c.bytes);
        // "bc" is selected, so a paste that goes ahead removes it even when it has nothing to
        // insert: a leading line break leaves "ad".
        auto edit = make_edit(u"strip", u"abcd", 1, 3);
        edit->paste();
        EXPECT_EQ(edit->text(), c.after);
    }
    put_clipboard(u"kept", 10);
    auto edit = make_edit(u"strip", u"abcd", 2, 2);
    edit->copy();
    // The explicit length 5 keeps the zero in the expected string; built from the pointer alone it
    // would stop before it.
    EXPECT_EQ(clipboard_text(), std::u16string(u"kept\0", 5))
        << "an empty selection copies nothing";
}

// Native menus that write each item with its state and choose a command given in advance.
class RecordingMenus : public ui::NativeMenu {
public:
    // Items and the popup's position are added to one string, so a single comparison checks their
    // order, their state and the place.
    std::string items;
    // Returned as the chosen command. 0 means that nothing was chosen, so these menus are shown
    // without changing the edit.
    int choose = 0;

    // Any handle but null will do, since the methods below ignore it.
    HMENU create_popup_menu() override { return reinterpret_cast<HMENU>(LONG_PTR(1)); }
    bool append_menu(HMENU, UINT flags, UINT_PTR, const std::u16string& text) override {
        items += (flags & ui::kMenuSeparator)
                     ? std::string("| ")
                     : narrow(text) + ((flags & ui::kMenuGrayed) ? "(off) " : " ");
        return true;
    }
    int item_count(HMENU) override { return 0; }
    bool remove_menu(HMENU, UINT) override { return false; }
    bool delete_menu(HMENU, UINT) override { return false; }
    int track_popup_menu(HMENU, UINT, int x, int y, HWND) override {
        items += "at " + std::to_string(x) + "," + std::to_string(y);
        return choose;
    }
    bool destroy_menu(HMENU) override { return true; }
};

TEST_F(EditTest, ContextMenuEnablesItsItemsByTheSelectionAndRunsTheChoice) {
    const struct {
        std::u16string text;
        int anchor, caret;
        const char* items;
    } cases[] = {
        {u"abc", 1, 1, "Cut(off) Copy(off) Paste Delete(off) | Select All "},
        {u"abc", 0, 2, "Cut Copy Paste Delete | Select All "},
        {u"abc", 3, 0, "Cut Copy Paste Delete | Select All(off) "},
        {u"", 0, 0, "Cut(off) Copy(off) Paste Delete(off) | Select All(off) "},
    };
    RecordingMenus menus;
    // The previous menus are kept and put back below, before the second half of the test, which
    // needs the platform's own popup.
    ui::NativeMenu* previous = ui::set_native_menu(&menus);
    // Cut, Copy and Delete need a selection. Select All is off when the whole text is already
    // selected, in either direction, and also when the text is empty.
    for (const auto& c : cases) {
        auto edit = make_edit(u"edit", c.text, c.anchor, c.caret);
        menus.items.clear();
        edit->show_context_menu({20, 30});
        EXPECT_EQ(menus.items, std::string(c.items) + "at 20,30");
    }
    // ContextMenu opens it at the caret, halfway down the text area.
    auto edit = make_edit(u"edit", u"abc", 1, 1);
    menus.items.clear();
    // The text area starts at x 12 and the caret is one 8-pixel character in, which gives 20; the
    // edit's top at 20 plus half of its 16 pixels gives 28.
    EXPECT_TRUE(press(*edit, ui::KEY_CONTEXT_MENU));
    EXPECT_NE(menus.items.find("at 20,28"), std::string::npos) << menus.items;
    ui::set_native_menu(previous);

    // The platform's popup, answered by the test hook.
    const struct {
        const char16_t* answer;
        std::u16string after;
        int anchor, caret;
    } choices[] = {
        {u"Cut", u"ad", 1, 1},    {u"Delete", u"ad", 1, 1},  {u"Select All", u"abcd", 0, 4},
        {u"Copy", u"abcd", 1, 3}, {u"Paste", u"abcd", 3, 3}, {nullptr, u"abcd", 1, 3},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.answer ? narrow(c.answer) : "dismissed");
        // "bc" is pasted over the selected "bc", so the text stays the same and only the
        // selection, closed up at 3, tells Paste from a dismissed menu.
        put_clipboard(u"bc", 6);
        auto e = make_edit(u"edit", u"abcd", 1, 3);
        // The answer is queued first because the popup opens and is answered inside `on_hold_up`.
        // A null answer dismisses it, and the selection 1 to 3 then has to be unchanged, although
        // the pen was lifted near the start of the text.
        PlatformTest_AnswerNextPopup(c.answer);
        e->on_hold_up({14, 28}, false);
        EXPECT_EQ(e->text(), c.after);
        EXPECT_EQ(e->anchor(), c.anchor);
        EXPECT_EQ(e->caret(), c.caret);
    }
    // Keeps an unused answer from reaching a popup in a later test.
    PlatformTest_ClearPopupAnswers();
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretInsideAndDrawsTheSelection) {
    auto edit = make_edit(u"strip", u"abcdefgh", 8, 8);
    form->set_active(true);
    // The form is made active and the edit focused because the test looks for the caret and for
    // the focused selection colour.
    edit->take_focus();
    ASSERT_TRUE(edit->has_focus());
    // 8 characters are 64 wide in 40: the caret at the end shows in the last column.
    std::vector<std::string> rows = painted(*edit);
    // 64 pixels of text and one column for the caret make 65, which is 25 more than the 40
    // visible. Column 0 then shows the second pixel of "d", so the first block is only six wide.
    EXPECT_EQ(edit->scroll_x(), -25);
    EXPECT_EQ(rows[0], "RRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.B");
    // Blocks are 12 rows high, so row 13 lies below the letters and shows only the caret and the
    // selection.
    EXPECT_EQ(rows[13], ".......................................B");

    press(*edit, ui::KEY_HOME);
    rows = painted(*edit);
    EXPECT_EQ(edit->scroll_x(), 0);
    EXPECT_EQ(rows[0], "RRRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.");
    // In row 0 the first letter covers the caret at column 0; only below the letters can it be
    // seen.
    EXPECT_EQ(rows[13], "B.......................................");

    // Two characters selected left to right: their blocks in the selection colour over the
    // selection picture, and the caret as one more column.
    press(*edit, ui::KEY_RIGHT, "s");
    press(*edit, ui::KEY_RIGHT, "s");
    rows = painted(*edit);
    EXPECT_EQ(rows[0], "GGGGGGGBGGGGGGGBRRRRRRR.RRRRRRR.RRRRRRR.");
    // Two characters cover columns 0 to 15 and the caret adds column 16, which makes 17. In row 0
    // that last column is hidden by the third letter.
    EXPECT_EQ(rows[13], "BBBBBBBBBBBBBBBBB.......................");

    // Selected right to left, the caret is a gap at the selection's start.
    press(*edit, ui::KEY_END);
    press(*edit, ui::KEY_LEFT, "s");
    rows = painted(*edit);
    EXPECT_EQ(edit->scroll_x(), -25);
    // Character 7 runs from 56 to 64 in the text, so from column 31 to 38 after scrolling by 25.
    // The caret leaves column 31 open and the other seven are filled. It is still in view there,
    // so the scroll does not change.
    EXPECT_EQ(rows[13], "................................BBBBBBB.");
}

TEST_F(EditTest, ShorteningAScrolledTextScrollsItBackToEndAtTheRightEdge) {
    auto edit = make_edit(u"strip", u"abcdefgh", 8, 8);
    form->set_active(true);
    edit->take_focus();
    painted(*edit);
    // The scroll has to be in place first, or the shorter texts would have nothing to bring back.
    ASSERT_EQ(edit->scroll_x(), -25);
    // 6 characters are 48 wide: the caret at the end stays in the last column.
    edit->set_text(u"abcdef");
    std::vector<std::string> rows = painted(*edit);
    // 48 pixels of text and the caret's column make 49, 9 more than the 40 visible. The caret
    // stood at the old end, so `set_text` moved it to the new one.
    EXPECT_EQ(edit->scroll_x(), -9);
    EXPECT_EQ(rows[0], "RRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.RRRRRRR.B");
    // A text that fits stands at the left edge again.
    edit->set_text(u"abc");
    rows = painted(*edit);
    EXPECT_EQ(edit->scroll_x(), 0);
    // No letter covers column 24, so here the caret shows in row 0 too.
    EXPECT_EQ(rows[0], "RRRRRRR.RRRRRRR.RRRRRRR.B...............");
}

TEST_F(EditTest, NewTextMovesASelectionEndAtTheOldEndToTheNewEnd) {
    const struct {
        std::u16string text;
        int anchor, caret;
        std::u16string new_text;
        int new_anchor, new_caret;
    } cases[] = {
        {u"abc", 3, 3, u"abcdef", 6, 6}, {u"abc", 1, 3, u"abcdef", 1, 6},
        {u"abc", 3, 0, u"abcdef", 6, 0}, {u"abc", 1, 2, u"abcdef", 1, 2},
        {u"abcdef", 2, 6, u"ab", 2, 2},  {u"abcdef", 6, 4, u"abc", 3, 3},
    };
    // Each end is handled separately. One at the old length goes to the new length; any other
    // stays, but is pulled back if the text is now shorter. For "abcdef" with 6, 4 and the new
    // text "abc", the anchor goes from the old end to 3 and the caret from 4 back to 3.
    for (const auto& c : cases) {
        auto edit = make_edit(u"strip", c.text, c.anchor, c.caret);
        edit->set_text(c.new_text);
        EXPECT_EQ(edit->anchor(), c.new_anchor) << c.anchor << "," << c.caret;
        EXPECT_EQ(edit->caret(), c.new_caret) << c.anchor << "," << c.caret;
    }
}

TEST_F(EditTest, CaretBlinksByTheTestClockAndShowsAgainOnEveryMove) {
    auto edit = make_edit(u"strip", u"ab", 0, 0);
    form->set_active(true);
    edit->take_focus();
    // Row 13 is used because the letter "a" covers the caret in the rows above.
    auto caret_shown = [&] { return painted(*edit)[13][0] == 'B'; };
    EXPECT_TRUE(caret_shown());
    std::vector<int> phases;
    for (int tick = 0; tick < 10; ++tick) {
        advance(50);
        phases.push_back(edit->blink_phase());
    }
    // Ten steps of 50 ms make one cycle of half a second, after which the phase is 0 again.
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    for (int tick = 0; tick < 5; ++tick)
        advance(50);
    // Five more steps bring the phase to 5, where the caret is hidden.
    EXPECT_FALSE(caret_shown()) << "the second quarter second";
    // The caret already stands at 0, so End comes first to make Home a real move; it also brings
    // the caret back to the column that `caret_shown` looks at.
    press(*edit, ui::KEY_END);
    press(*edit, ui::KEY_HOME);
    EXPECT_EQ(edit->blink_phase(), 0);
    EXPECT_TRUE(caret_shown());
}

TEST_F(EditTest, SelectionAndPenNeverStandInsideASurrogatePair) {
    auto edit = make_edit(u"strip", u"a\U0001F600b", 0, 0);
    edit->set_selection(2, 2);
    // Unit 2 is the second half of the pair, so the position is moved back to the pair's start at
    // 1.
    EXPECT_EQ(edit->caret(), 1);
    painted(*edit);
    // Tries each column of the edit, so the result does not depend on how wide the pair is drawn.
    for (int x = 0; x < 40; ++x)
        EXPECT_NE(edit->index_at({x, 8}), 2) << "x " << x;
    edit->set_text(u"");
    EXPECT_EQ(edit->caret(), 0) << "a selection past a shortened text comes back inside it";
}

// Global so that the callback below, which captures nothing, can reach it.
std::vector<std::u16string> g_box_captions;

TEST_F(EditTest, SkinPropertiesItCannotHonourAreReportedAndItEditsInClearText) {
    // Replaced before the edit is created, since creating it is what leads to the reports. They
    // are posted, so `pump` has to run before the captions can be compared.
    auto previous =
        ui::set_message_box_call([](HWND, const std::u16string& caption, const std::u16string&) {
            g_box_captions.push_back(caption);
        });
    auto edit = make_edit(u"secret", u"", 0, 0);
    pump();
    EXPECT_EQ(g_box_captions,
              (std::vector<std::u16string>{u"Unsupported", u"Unsupported", u"PasswordChar"}));
    // The node sets Readonly and PasswordChar, yet typing still changes the text and `text()`
    // returns it as typed.
    EXPECT_TRUE(edit->on_char(u"pin"));
    EXPECT_EQ(edit->text(), u"pin");
    // The edit's top is at y 40, hence row 40. Three characters with two gaps between them take 23
    // columns, and cutting there leaves out the caret at column 24.
    EXPECT_EQ(painted(*edit)[40].substr(0, 23), "RRRRRRR.RRRRRRR.RRRRRRR");
    ui::set_message_box_call(previous);
}

// Smartphone: a native edit window does the editing over the control. The kind of handheld is
// read once a process, so each case runs as a Smartphone in a process of its own.
class SmartphoneEditTest : public ControlFixture {
protected:
    // The "threadsafe" style runs the test program anew for the child, which gives it a process
    // where the kind of handheld has not been read. Failures in the child do not reach the parent
    // by themselves, so they are passed on as exit code 1. `edit` is reset by hand because
    // `std::exit` does not destroy the fixture.
    void on_smartphone(const std::function<void()>& check) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                set_up_smartphone();
                check();
                edit.reset();
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    void set_up_smartphone() {
        // Written before the form and the edit are created, so that they find the Smartphone
        // setting in place.
        std::ofstream(std::filesystem::path(root.root().path()) / ".talkmesh" / "settings",
                      std::ios::trunc)
            << "depth=32\nplatform=Smartphone\n";
        add(placed(u"edit", {10, 20}, {100, 24}));
        add(placed(u"softkey", {0, 0}, {0, 0}));
        build_form(true);
        edit = std::make_unique<Edit>(form.get(), u"edit", 0);
        edit->label = "edit";
        edit->journal = &journal;
        edit->handles = {"text_changed"};
        // Reads the text while the event is being handled, which shows whether the new text was
        // stored before the change was reported.
        edit->during = [this](const std::string&) { seen_text.push_back(edit->text()); };
        // The cast holds only where the edit works through a native window, so this belongs after
        // the Smartphone setting. The window is borrowed from the edit and is not destroyed here.
        native = static_cast<ui::ControlEditNativeImpl*>(edit->impl())->window();
        ShowWindow(form->window(), SW_SHOW);
        SetForegroundWindow(form->window());
        pump();
    }

    std::unique_ptr<Edit> edit;
    HWND native = nullptr;
    std::vector<std::u16string> seen_text;
};

TEST_F(SmartphoneEditTest, TypingIntoTheNativeWindowReportsEachChangeOnceWithTheTextStored) {
    on_smartphone([&] {
        ASSERT_TRUE(native);
        // An ASSERT that fails in here leaves only the lambda; `on_smartphone` still resets the
        // edit and exits with 1.
        ASSERT_FALSE(edit->impl()->active);
        WCHAR name[8] = {};
        GetClassNameW(native, name, 8);
        EXPECT_EQ(std::u16string(name), u"EDIT");
        SetFocus(native);
        // Cleared after the focus change, so that only the typing is journaled.
        journal.clear();
        PlatformTest_Char(u'h');
        PlatformTest_Char(u'i');
        pump();
        EXPECT_EQ(edit->text(), u"hi");
        // Each report already saw its own character: "h" at the first and "hi" at the second.
        EXPECT_EQ(seen_text, (std::vector<std::u16string>{u"h", u"hi"}));
        EXPECT_EQ(journal.take(), "edit.text_changed edit | edit.text_changed edit");

        SetWindowTextW(native, u"hi");
        EXPECT_EQ(journal.take(), "") << "the same text again";
        edit->set_text(u"set");
        WCHAR shown[8] = {};
        GetWindowTextW(native, shown, 8);
        EXPECT_EQ(std::u16string(shown), u"set");
        // `set_text` also changes the native window's text, yet the change is reported once and
        // not a second time for the window.
        EXPECT_EQ(journal.take(), "edit.text_changed edit");
    });
}

TEST_F(SmartphoneEditTest, FocusFromAnotherProgramActivatesTheFormAndKeysReachIt) {
    on_smartphone([&] {
        auto softkey = probe(u"softkey");
        softkey->bound_key = ui::KEY_SOFT_LEFT;
        softkey->answers_keys = true;
        // A separate top-level window stands for the other program and holds the focus until the
        // form comes back.
        HWND elsewhere = CreateWindowExW(0, u"EDIT", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                         nullptr, nullptr, nullptr);
        form->set_active(true);
        edit->take_focus();
        // The edit keeps its place as the form's focused control while the form is inactive, which
        // is what lets the focus return to it below.
        form->set_active(false);
        SetForegroundWindow(elsewhere);
        // Coming back, the form gives its focused edit the focus while the other still has it.
        SetForegroundWindow(form->window());
        EXPECT_EQ(GetFocus(), native);
        EXPECT_TRUE(form->is_active());
        EXPECT_TRUE(edit->has_focus());
        DestroyWindow(elsewhere);

        SetFocus(native);
        journal.clear();
        // On a Smartphone the left soft key arrives as F1. The native window has the focus, so
        // entries from the softkey show that both the press and the release were passed on to the
        // form's controls.
        key(VK_F1, true);
        key(VK_F1, false);
        EXPECT_EQ(journal.take(), "softkey.key_down 61 | softkey.key_up 61");
    });
}

} // namespace

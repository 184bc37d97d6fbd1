// The forms' menu bars on the three handhelds: soft keys and toolbar buttons built from the
// form's menu items, popups filled as they open, chosen commands reaching the items' owners, the
// Smartphone Back key, and the pools of bar ids.
#include "foundation/log.h"
#include "platform/dialog.h"
#include "platform/menu_test_hooks.h"
#include "platform/menubar.h"
#include "tests/support/fatal_report_log.h"
#include "tests/ui/controls/control_fixture.h"
#include "ui/forms/form_impl.h"
#include "ui/menus/control_menu_item.h"
#include "ui/menus/menu_bar_resources.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/menu_manager.h"
#include "ui/menus/menu_manager_pocket.h"
#include "ui/menus/menu_manager_smartphone.h"
#include "ui/menus/native_menu.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace controls_test;

// Drives real forms and their menu bars with simulated keys, pen taps and window messages, under
// three platform settings. A test picks a Kind; build() writes it to the device settings, installs
// the factory that reads next_kind, and only then creates the form, because the form takes its
// manager from that factory. The fixture's journal then shows which commands reached the form and
// the item's owner, while buttons() shows the bar as text. Tests that cover two kinds call
// TearDown and SetUp between rounds, so each round starts from a new form.
enum class Kind { pocket_pc_2003, pocket_pc_wm5, smartphone };

// The kind the next form window's manager is made for.
Kind next_kind = Kind::pocket_pc_wm5;

// Ignores both arguments and decides from next_kind, which gives the test control over the
// manager. For example, pocket_pc_2003 asks for (false, false), pocket_pc_wm5 for (false, true)
// and smartphone for (true, true).
std::unique_ptr<ui::MenuManager> manager_for_next_kind(bool, bool) {
    return ui::platform_menu_manager(next_kind == Kind::smartphone,
                                     next_kind != Kind::pocket_pc_2003);
}

class MenuManagers : public ControlFixture {
protected:
    // The items and menu_main were built on the form's pointer, so they go before the base class
    // tears down. Looping tests call this by hand and finish with a bare SetUp; the framework's
    // own call then finds no items and sets the same previous factory again, which changes
    // nothing.
    void TearDown() override {
        items.clear();
        menu_main.reset();
        PlatformTest_ClearPopupAnswers();
        ControlFixture::TearDown();
        ui::set_menu_manager_factory(previous_factory);
    }

    // A form of the profile with a menu-main control and the given items; the bar is built.
    void build(Kind kind, const std::function<void()>& add_items) {
        // Must be set before build_form, since the factory reads it while the form is being made.
        next_kind = kind;
        const char* platform = kind == Kind::smartphone      ? "Smartphone"
                               : kind == Kind::pocket_pc_wm5 ? "PocketPC"
                                                             : "PocketPC2003";
        std::filesystem::path settings = root.root().path() + "/.talkmesh/settings";
        // Truncates the file, so a platform written by an earlier round does not linger beside the
        // new one.
        std::ofstream(settings, std::ios::trunc) << "depth=32\nplatform=" << platform << "\n";
        // Call build() once between two TearDowns: a second call would save manager_for_next_kind
        // as the previous factory, and TearDown would then leave it installed.
        previous_factory = ui::set_menu_manager_factory(manager_for_next_kind);
        build_form(true);
        menu_main = std::make_unique<ui::ControlMenuMainImpl>(form.get(), u"menuMain", 2);
        add_items();
        SetForegroundWindow(form->window());
        settle();
        // Drops whatever the setup itself recorded, so a test's first journal.take() holds just
        // what the test caused.
        journal.clear();
    }

    // The returned pointer is borrowed from `items` and lives until the entry is erased or
    // TearDown runs. Adding more items does not invalidate it, because the vector moves the
    // unique_ptrs and not the controls.
    ui::ControlMenuItem* item(const std::u16string& name, const std::u16string& text, int order,
                              const std::u16string& group) {
        items.push_back(
            std::make_unique<ui::ControlMenuItem>(form.get(), name, text, order, group));
        return static_cast<ui::ControlMenuItem*>(items.back().get());
    }
    // The name doubles as the visible text, so popup_item(u"more", 2) appears as "morev" in
    // buttons().
    void popup_item(const std::u16string& name, int order) {
        items.push_back(
            std::make_unique<ui::ControlMenuPopupItem>(form.get(), name, name, order, u""));
    }

    // Lets the form window handle a message, after which its bar is rebuilt.
    void settle() {
        // A sent message is handled at once, ahead of anything already posted. The rebuild
        // therefore comes first and pump() delivers older posted messages to the new bar, an order
        // StaleCommandsReachNoItem depends on.
        SendMessageW(form->window(), WM_NULL, 0, 0);
        pump();
    }

    // The bar is reached through the two concrete managers. Null means either another kind of
    // manager or a manager that could not get a bar, so tests that need one assert it first.
    HWND bar() const {
        ui::MenuManager& manager = form->menu_manager();
        if (auto* pocket = dynamic_cast<ui::MenuManagerImplPocket*>(&manager))
            return pocket->bar();
        if (auto* phone = dynamic_cast<ui::MenuManagerImplSmartphone*>(&manager))
            return phone->bar();
        return nullptr;
    }

    // "text" of every button, "|" for a separator, "v" after a dropdown, "-" after a disabled one.
    std::string buttons() {
        std::string list;
        const int count = int(SendMessageW(bar(), TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            TBBUTTONINFO info{};
            info.cbSize = sizeof info;
            // TBIF_BYINDEX makes the message's WPARAM a position; without it the toolbar would
            // take `i` as a command id.
            info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_STATE | TBIF_STYLE;
            info.pszText = text;
            info.cchText = 64;
            SendMessageW(bar(), TB_GETBUTTONINFO, WPARAM(i), LPARAM(&info));
            // The space goes in before every entry but the first, even when a button has no text:
            // an empty left key followed by "Menu" gives " Menu".
            list += i ? " " : "";
            // A separator has no text or enabled state worth showing, so the rest of the entry is
            // skipped.
            if (info.fsStyle & TBSTYLE_SEP) {
                list += "|";
                continue;
            }
            list += narrow(text);
            if (info.fsStyle & TBSTYLE_DROPDOWN)
                list += "v";
            if (!(info.fsState & TBSTATE_ENABLED))
                list += "-";
        }
        return list;
    }

    // Sends the press and the release, since some keys act only on release, then pumps so that the
    // resulting commands are in the journal on return.
    static void press(UINT virtual_key) {
        PlatformTest_Key(virtual_key, TRUE);
        PlatformTest_Key(virtual_key, FALSE);
        pump_messages();
    }

    // Held by the base type so that plain items, popup items and the tests' own subclasses share
    // one list and one lifetime.
    std::vector<std::unique_ptr<Control>> items;
    std::unique_ptr<ui::ControlMenuMainImpl> menu_main;
    ui::MenuManagerFactory previous_factory = nullptr;
};

// The kGroupOk item takes the left key and the remaining item the right one. The journal also
// fixes the order of delivery: the form hears the command before the owner does.
TEST_F(MenuManagers, SoftKeysShowTheOkItemLeftAndRaiseItsCommandOnItsOwner) {
    for (Kind kind : {Kind::pocket_pc_wm5, Kind::smartphone}) {
        SCOPED_TRACE(int(kind));
        build(kind, [&] {
            item(u"ok", u"Done", 1, ui::kGroupOk);
            item(u"other", u"Oth&er", 2, u"");
        });
        // The same text "Oth&er" loses its ampersand on the Pocket PC bar and keeps it on the
        // Smartphone's.
        if (kind == Kind::pocket_pc_wm5)
            EXPECT_EQ(buttons(), "Done Other") << "two plain buttons";
        else
            EXPECT_EQ(buttons(), "Done Oth&er");
        press(VK_TSOFT1);
        EXPECT_EQ(journal.take(), "form.command ok | owner.command ok");
        press(VK_TSOFT2);
        EXPECT_EQ(journal.take(), "form.command other | owner.command other");
        // Leaves the fixture freshly set up, both for the next kind and for the framework's own
        // TearDown after the last round.
        TearDown();
        SetUp();
    }
}

// Neither item is in kGroupOk, so the left key stays empty and both items go behind "Menu" on the
// right. Only the Pocket PC marks that button as a dropdown.
TEST_F(MenuManagers, ARightKeyWithSeveralItemsOpensAPopupFilledWhenItOpens) {
    for (Kind kind : {Kind::pocket_pc_wm5, Kind::smartphone}) {
        SCOPED_TRACE(int(kind));
        build(kind, [&] {
            item(u"a", u"Alpha", 1, u"");
            item(u"b", u"Beta", 2, u"");
        });
        EXPECT_EQ(buttons(), kind == Kind::smartphone ? " Menu" : " Menuv");
        // The answer has to be waiting before the key is pressed, because the popup runs its own
        // loop inside press().
        PlatformTest_AnswerNextPopup(u"Beta");
        press(VK_TSOFT2);
        EXPECT_EQ(journal.take(), "form.command b | owner.command b");
        // Reopened after the menu changed: the new items, numbered afresh.
        item(u"c", u"Gamma", 0, u"");
        settle();
        PlatformTest_AnswerNextPopup(u"Gamma");
        press(VK_TSOFT2);
        EXPECT_EQ(journal.take(), "form.command c | owner.command c");
        // A null answer closes the popup without a choice.
        PlatformTest_AnswerNextPopup(nullptr);
        press(VK_TSOFT2);
        EXPECT_EQ(journal.take(), "") << "dismissed";
        TearDown();
        SetUp();
    }
}

// The item is disabled inside add_items, before the bar is settled, so the key is pressed on a bar
// that was built with the item already disabled.
TEST_F(MenuManagers, DisabledItemsOnAKeyDoNothing) {
    for (Kind kind : {Kind::pocket_pc_wm5, Kind::smartphone}) {
        SCOPED_TRACE(int(kind));
        build(kind, [&] { item(u"ok", u"Done", 1, ui::kGroupOk)->set_enabled(false); });
        press(VK_TSOFT1);
        EXPECT_EQ(journal.take(), "");
        TearDown();
        SetUp();
    }
}

// "Alpha" and "Zed" both ask for a separator after them, but only the first gets one, as nothing
// follows "Zed". The ampersand of "&Alpha" does not show either.
TEST_F(MenuManagers, ToolbarButtonsFollowTheProvidersWithSeparatorsBetweenThem) {
    build(Kind::pocket_pc_2003, [&] {
        item(u"a", u"&Alpha", 1, u"")->set_separator_after(true);
        popup_item(u"more", 2);
        item(u"z", u"Zed", 3, u"")->set_separator_after(true);
    });
    EXPECT_EQ(buttons(), "Alpha | morev Zed") << "no separator after the last button";
    RECT r{};
    GetWindowRect(bar(), &r);
    // The first button sits at the bar's left edge.
    PlatformTest_Pen(WM_LBUTTONDOWN, r.left + 4, (r.top + r.bottom) / 2);
    PlatformTest_Pen(WM_LBUTTONUP, r.left + 4, (r.top + r.bottom) / 2);
    pump();
    EXPECT_EQ(journal.take(), "form.command a | owner.command a");
}

// The main form is brought to the front and disabled while a second form stands over it.
// bring_to_front() must then raise that second form and not the disabled one or its bar.
TEST_F(MenuManagers, BringingADisabledFormForwardShowsTheFormOverItNotItsMenuBar) {
    for (Kind kind : {Kind::pocket_pc_wm5, Kind::smartphone}) {
        SCOPED_TRACE(int(kind));
        build(kind, [&] { item(u"ok", u"Done", 1, ui::kGroupOk); });
        // Without a bar the test would pass without having tried the case in its name.
        ASSERT_NE(bar(), nullptr);
        {
            // A modal form over the main one, as a hand-over finds it.
            ui::Form over(form.get(), properties.get(), u"FormTest", nullptr);
            SetForegroundWindow(form->window());
            EnableWindow(form->window(), FALSE);
            // Makes sure the form on top is not in front already; otherwise the check after
            // bring_to_front() would prove nothing.
            ASSERT_NE(GetForegroundWindow(), over.window());
            form->impl().bring_to_front();
            EXPECT_EQ(GetForegroundWindow(), over.window());
            EnableWindow(form->window(), TRUE);
        }
        TearDown();
        SetUp();
    }
}

// Hands a message to `page_window` as the soft key's menu is filled, so the message reaches the
// menu's own loop while the menu is open.
class ItemOfAGoingPage : public ui::ControlMenuItem {
public:
    using ControlMenuItem::ControlMenuItem;
    // The message is posted, not sent: a sent one would call close_popups() while the menu is
    // still being filled, before there is an open menu to close.
    void describe(ui::MenuItem& item) override {
        ControlMenuItem::describe(item);
        // While page_window is null this behaves as a plain item, so descriptions made during
        // build() post nothing.
        if (page_window)
            PostMessageW(page_window, WM_USER, 0, 0);
    }
    HWND page_window = nullptr;
};

// A window procedure receives no context of its own, so the form reaches going_page_proc through
// this global. While it is null, WM_USER falls through to the default handling.
ui::Form* g_form_of_going_page = nullptr;
LRESULT going_page_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER && g_form_of_going_page) {
        g_form_of_going_page->close_popups(); // the page's time ran out
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Pressing the key fills the menu, filling it posts WM_USER to the page window, and the menu's own
// loop dispatches that message, which closes the menu. If closing failed, press() would not
// return.
TEST_F(MenuManagers, APageThatGoesClosesTheMenuOpenForIt) {
    for (Kind kind : {Kind::pocket_pc_wm5, Kind::smartphone}) {
        SCOPED_TRACE(int(kind));
        ItemOfAGoingPage* going = nullptr;
        build(kind, [&] {
            item(u"a", u"Alpha", 1, u"");
            items.push_back(std::make_unique<ItemOfAGoingPage>(form.get(), u"b", u"Beta", 2, u""));
            going = static_cast<ItemOfAGoingPage*>(items.back().get());
        });
        WNDCLASSW page_class{};
        page_class.lpfnWndProc = going_page_proc;
        page_class.lpszClassName = u"GoingPage";
        // The result is not checked: in the second round the class may still be registered, with
        // the same procedure.
        RegisterClassW(&page_class);
        // A message-only window is never shown and cannot take the foreground from the form whose
        // key is pressed.
        HWND page = CreateWindowExW(0, u"GoingPage", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
        g_form_of_going_page = form.get();
        going->page_window = page;
        // No answer waits: the menu opens for real and only the page's going ends it.
        press(VK_TSOFT2);
        EXPECT_EQ(journal.take(), "");
        // Both links are cut before the window is destroyed, so nothing later posts to a dead
        // handle or uses a form that is gone.
        going->page_window = nullptr;
        g_form_of_going_page = nullptr;
        DestroyWindow(page);
        TearDown();
        SetUp();
    }
}

// A toolbar popup whose entries its owner fills as it opens.
class FilledPopup : public ui::ControlMenuPopupItem {
public:
    using ControlMenuPopupItem::ControlMenuPopupItem;
    // The entries go into the item handed in and not into the fixture's `items`, so "one" and
    // "two" exist just as menu entries, without controls of their own.
    bool on_menu_popup(ui::MenuItem& item) override {
        item.children.add(ui::MenuItem(u"one", u"One"));
        item.children.add(ui::MenuItem(u"two", u"Two"));
        return true;
    }
};

// The chosen entry "two" has no control behind it, yet its command takes the same route as any
// other: the form first, then the owner.
TEST_F(MenuManagers, AToolbarPopupOpensWithTheEntriesFilledForItAndRaisesTheChosenOne) {
    build(Kind::pocket_pc_2003, [&] {
        items.push_back(std::make_unique<FilledPopup>(form.get(), u"more", u"More", 1, u""));
        item(u"z", u"Zed", 2, u"");
    });
    EXPECT_EQ(buttons(), "Morev Zed");
    RECT r{};
    GetWindowRect(bar(), &r);
    // Queued before the tap, since the popup opens while the pen messages are handled.
    PlatformTest_AnswerNextPopup(u"Two");
    PlatformTest_Pen(WM_LBUTTONDOWN, r.left + 4, (r.top + r.bottom) / 2);
    PlatformTest_Pen(WM_LBUTTONUP, r.left + 4, (r.top + r.bottom) / 2);
    pump();
    EXPECT_EQ(journal.take(), "form.command two | owner.command two");
}

// Alpha gets 100 and Beta 101, so command 101 first reaches Beta. The second 101 is posted, then
// Alpha is removed and settle() rebuilds the bar before the posted command is delivered; by then
// 101 names nothing, even though Beta is still on the bar.
TEST_F(MenuManagers, StaleCommandsReachNoItem) {
    build(Kind::pocket_pc_2003, [&] {
        item(u"a", u"Alpha", 1, u"");
        item(u"b", u"Beta", 2, u"");
    });
    HWND window = form->window();
    // The first rebuild numbers the buttons from 100.
    SendMessageW(window, WM_COMMAND, 101, LPARAM(bar()));
    EXPECT_EQ(journal.take(), "form.command b | owner.command b");
    // After a rebuild the old numbers are blank: a command posted before it reaches nothing.
    PostMessageW(window, WM_COMMAND, 101, LPARAM(bar()));
    items.erase(items.begin());
    settle();
    EXPECT_EQ(journal.take(), "");
    EXPECT_EQ(buttons(), "Beta");
    // Numbers that never named an item, or name nothing any more.
    for (WPARAM command : {0, 99, 100, 101, 5000})
        SendMessageW(window, WM_COMMAND, command, 0);
    EXPECT_EQ(journal.take(), "");
}

// Covers three cases: a top form is minimized when the key is released, a form with a parent
// stays, and a focused edit takes the key as an erase.
TEST_F(MenuManagers, TheSmartphoneBackKeyGoesBackOnlyFromATopFormWithoutAnEditFocused) {
    build(Kind::smartphone, [&] { item(u"ok", u"Done", 1, ui::kGroupOk); });
    HWND window = form->window();
    PlatformTest_Key(VK_TBACK, TRUE);
    pump();
    EXPECT_FALSE(IsIconic(window)) << "the press alone does not go back";
    PlatformTest_Key(VK_TBACK, FALSE);
    pump();
    EXPECT_TRUE(IsIconic(window)) << "nothing to go back to: the Desktop";
    // Brings the minimized form back, since the later checks need it to start out not iconic.
    ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    pump();

    // A form with a parent form stays.
    next_kind = Kind::smartphone;
    auto child = std::make_unique<ui::Form>(form.get(), properties.get(), u"FormTest", nullptr);
    // WM_HOTKEY carries the modifiers in the low word and the virtual key in the high word; 27 is
    // VK_ESCAPE. The pair stands for a press and its release, the latter marked by MOD_KEYUP.
    SendMessageW(child->window(), WM_HOTKEY, 0, MAKELPARAM(0, 27));
    SendMessageW(child->window(), WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, 27));
    EXPECT_FALSE(IsIconic(child->window()));
    EXPECT_FALSE(IsIconic(window));
    child.reset();

    // A focused native edit gets the key itself: it erases like Backspace.
    HWND edit = CreateWindowExW(0, u"Edit", u"ab", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window,
                                nullptr, nullptr, nullptr);
    SetFocus(edit);
    // Puts the caret behind "ab", so one erased character leaves "a".
    SendMessageW(edit, EM_SETSEL, 2, 2);
    SendMessageW(window, WM_HOTKEY, 0, MAKELPARAM(0, 27));
    SendMessageW(window, WM_HOTKEY, 0, MAKELPARAM(MOD_KEYUP, 27));
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"a");
    EXPECT_FALSE(IsIconic(window));
    DestroyWindow(edit);
}

// The argument `true` picks the pool that Windows Mobile 5 bars draw from. One bar lowers the free
// count by one, and tearing the form down restores it.
TEST_F(MenuManagers, BarIdsComeBackWhenTheBarCannotBeMadeAndWhenTheFormGoes) {
    const int free_before = ui::free_menu_bar_ids(true);
    build(Kind::pocket_pc_wm5, [&] { item(u"ok", u"Done", 1, ui::kGroupOk); });
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(ui::free_menu_bar_ids(true), free_before - 1);
    TearDown();
    EXPECT_EQ(ui::free_menu_bar_ids(true), free_before);
    SetUp();

    // The platform refuses more bars: the form has none and holds no id.
    WNDCLASSW filler_class{};
    filler_class.lpfnWndProc = DefWindowProcW;
    filler_class.lpszClassName = u"MenuBarFiller";
    RegisterClassW(&filler_class);
    HWND scratch = CreateWindowExW(0, u"MenuBarFiller", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                                   nullptr, nullptr, nullptr, nullptr);
    std::vector<HWND> filler;
    // Creates empty bars until the platform refuses one, so that the form built next cannot get a
    // bar.
    for (;;) {
        SHMENUBARINFO info{};
        info.cbSize = 36;
        info.hwndParent = scratch;
        info.dwFlags = SHCMBF_EMPTYBAR;
        if (!SHCreateMenuBar(&info))
            break;
        filler.push_back(info.hwndMB);
    }
    build(Kind::pocket_pc_wm5, [&] { item(u"ok", u"Done", 1, ui::kGroupOk); });
    EXPECT_EQ(bar(), nullptr);
    // An id taken for the failed bar must have been returned; otherwise each failed attempt would
    // shrink the pool for good.
    EXPECT_EQ(ui::free_menu_bar_ids(true), free_before);
    DestroyWindow(scratch);
}

// EXPECT_EXIT runs its block in a child process, so the pool is drained and the process ended
// there, while this process keeps its ids and reads the report afterwards. The pool is the one for
// `false`, which Pocket PC 2003 bars use.
TEST_F(MenuManagers, ASixthPocketPcBarEndsTheProcessWithTheFatalReport) {
    // Forks the test as it stands, so the child writes its report into this test's root.
    test_support::FatalReportLog log(root.root());
    EXPECT_EXIT(
        {
            while (ui::take_menu_bar_id(false)) {
            }
            build(Kind::pocket_pc_2003, [&] { item(u"a", u"Alpha", 1, u""); });
        },
        ::testing::ExitedWithCode(os::kGluckExitCode), "");
    EXPECT_EQ(log.last_report(),
              "Gluck: Add more tolbar ids to the resource file! :) @ ControlMenuMainImpl");
}

} // namespace

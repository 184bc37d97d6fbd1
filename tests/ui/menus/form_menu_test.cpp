// Menus: the soft keys built from a form's menu items, items coming and going with their
// visibility, popup menus at a point through the native menus, and what the form window hands
// its menu manager.
#include "tests/ui/controls/control_fixture.h"
#include "ui/forms/form_impl.h"
#include "ui/menus/control_menu_item.h"
#include "ui/menus/form_menu.h"
#include "ui/menus/menu_item.h"
#include "ui/menus/menu_manager.h"
#include "ui/menus/native_menu.h"
#include "ui/menus/popup_menu.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace controls_test;
using ui::MenuItem;

// "text[id]" with its children in brackets and "/" for a separator after it.
std::string shown(const MenuItem& item) {
    // The separator's slash follows the closing bracket of the children. An item "p" titled
    // "More", with one child "p1" and a separator after it, gives "More[p](p1![p1])/" when
    // FillingPopup filled it.
    std::string s = narrow(item.text) + "[" + narrow(item.id) + "]";
    if (!item.children.empty()) {
        s += "(";
        for (int i = 0; i < item.children.count(); ++i)
            s += (i ? "," : "") + shown(item.children[i]);
        s += ")";
    }
    return s + (item.separator_after ? "/" : "");
}

// A popup item whose owner fills it with the children it was given.
class FillingPopup : public ui::ControlMenuPopupItem {
public:
    FillingPopup(ControlContainer* container, const std::u16string& name,
                 const std::u16string& text, int position, const std::u16string& group,
                 std::vector<std::u16string> fill)
        : ControlMenuPopupItem(container, name, text, position, group), fill_(std::move(fill)) {}
    // The child's id is the plain name and its text has a "!" added, so "m1" is shown as "m1![m1]"
    // and a mix-up of id and text would be seen. Children are added to whatever the item already
    // holds.
    bool on_menu_popup(MenuItem& item) override {
        for (const std::u16string& child : fill_)
            item.children.add(MenuItem(child, child + u"!"));
        return true;
    }

private:
    std::vector<std::u16string> fill_;
};

class MenuTest : public ControlFixture {
public:
    std::vector<std::unique_ptr<Control>> items;

    void TearDown() override {
        // The items were made on the fixture's form, so they are destroyed before the base class
        // tears down.
        items.clear();
        ControlFixture::TearDown();
    }

    // The pointer returned is borrowed: `items` owns the object. It stays good while more items
    // are added, since a growing vector moves the owning pointers and not the items, and ends with
    // items.clear().
    ui::ControlMenuItem* item(const std::u16string& name, const std::u16string& text, int order,
                              const std::u16string& group) {
        items.push_back(
            std::make_unique<ui::ControlMenuItem>(form.get(), name, text, order, group));
        return static_cast<ui::ControlMenuItem*>(items.back().get());
    }
    void popup(const std::u16string& name, const std::u16string& text, int order,
               const std::u16string& group, std::vector<std::u16string> fill) {
        items.push_back(std::make_unique<FillingPopup>(form.get(), name, text, order, group, fill));
    }

    // The key starts afresh on every call with a made-up id and no text. If nothing belongs on it,
    // it comes back untouched as "[#FakeId#]"; a lone ok item replaces both id and text, giving
    // "Do[a]".
    std::string left() {
        MenuItem key(u"#FakeId#", u"");
        form->menu().build_left_soft_key(key);
        return shown(key);
    }
    std::string right() {
        MenuItem key(u"#FakeId#", u"");
        form->menu().build_right_soft_key(key);
        return shown(key);
    }
};

TEST_F(MenuTest, SoftKeysTakeOneItemThemselvesAndTitleSeveral) {
    const std::u16string ok = ui::kGroupOk, menu = ui::kGroupMenu, tab = ui::kGroupTab;
    struct Case {
        const char* what;
        std::function<void(MenuTest&)> build;
        std::string left, right;
    };
    const Case cases[] = {
        {"one ok item is the left key", [&](MenuTest& t) { t.item(u"a", u"Do", 1, ok); }, "Do[a]",
         "[#FakeId#]"},
        {"two ok items make a titled popup",
         [&](MenuTest& t) {
             // Registered in the reverse of their order numbers, so that "Do" coming first shows
             // the sort at work.
             t.item(u"b", u"Go", 2, ok);
             t.item(u"a", u"Do", 1, ok);
         },
         "Action[#FakeId#](Do[a],Go[b])", "[#FakeId#]"},
        {"ordinary items, then the page's popup, then tabs between separators",
         [&](MenuTest& t) {
             // The group counts before the order number: X has the highest number, 5, and still
             // comes first, while the tab with 0 comes last. The page's popup lends the key its
             // title and its children are laid straight into the key's list, with a separator
             // after the last of them.
             t.item(u"t", u"Tab", 0, tab);
             t.popup(u"m", u"Page", 1, menu, {u"m1", u"m2"});
             t.item(u"x", u"X", 5, u"");
         },
         "[#FakeId#]", "Page[#FakeId#](X[x],m1![m1],m2![m2]/,Tab[t]/)"},
        {"the page's popup alone gives its own title",
         [&](MenuTest& t) {
             // With no ordinary items or tabs beside it, the popup's children get no separator.
             t.popup(u"m", u"Page", 1, menu, {u"m1", u"m2"});
         },
         "[#FakeId#]", "Page[#FakeId#](m1![m1],m2![m2])"},
        {"tab items at the start get no leading separator",
         [&](MenuTest& t) {
             t.item(u"t1", u"One", 0, tab);
             t.item(u"t2", u"Two", 1, tab);
         },
         "[#FakeId#]", "Menu[#FakeId#](One[t1]/,Two[t2]/)"},
        {"an ordinary popup stays a submenu on the right key",
         [&](MenuTest& t) {
             // With an empty group the popup is an ordinary item: its children stay nested under
             // "More" and the key keeps the default title "Menu".
             t.popup(u"p", u"More", 1, u"", {u"p1"});
             t.item(u"y", u"Y", 2, u"");
         },
         "[#FakeId#]", "Menu[#FakeId#](More[p](p1![p1]),Y[y])"},
    };
    build_form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One form serves all the cases, so the items of the previous one must go first or they
        // would turn up in this one's keys.
        items.clear();
        c.build(*this);
        EXPECT_EQ(left(), c.left);
        EXPECT_EQ(right(), c.right);
    }
}

TEST_F(MenuTest, ItemsAndTheMenuTitleSpeakTheLanguageLoaded) {
    build_form();
    // The item's name is the key looked up in the language, and the text given here is what is
    // shown when the language lacks that key.
    item(u"Abort", u":)", 1, u"");
    item(u"Refresh", u"Again", 2, u"");
    EXPECT_EQ(right(), "Menu[#FakeId#](:)[Abort],Again[Refresh])") << "no language: the defaults";
    struct Case {
        const char* file;
        const char* right;
    };
    // The first language has no "Refresh", so "Again" stays. The second has no menu title, so
    // "Menu" comes back: loading a language replaces the former one and does not add to it. The
    // items are the same objects throughout.
    const Case cases[] = {
        {"Abort=Stop\nmenuSoftButtonMenu=More\n", "More[#FakeId#](Stop[Abort],Again[Refresh])"},
        {"Abort=Halt\nRefresh=Reload\n", "Menu[#FakeId#](Halt[Abort],Reload[Refresh])"},
    };
    for (const Case& c : cases) {
        use_language(c.file);
        EXPECT_EQ(right(), c.right) << c.file;
    }
}

TEST_F(MenuTest, EqualOrdersKeepRegistrationOrderHowEverManyItemsThereAre) {
    build_form();
    std::string expected = "Menu[#FakeId#](";
    // Forty items are enough to expose a sort that is not stable, since common implementations
    // happen to keep equal elements in place in short lists. The names run from "A" to "h", one
    // character each.
    for (int i = 0; i < 40; ++i) {
        std::u16string name = u"i" + std::u16string(1, char16_t(u'A' + i));
        item(name, name, 7, u"");
        expected += (i ? "," : "") + narrow(name) + "[" + narrow(name) + "]";
    }
    // Registered last but with the lower order, 3 against 7, so it must move ahead of all forty;
    // the expected text gets it right after the opening bracket.
    item(u"first", u"First", 3, u"");
    expected.insert(std::string("Menu[#FakeId#](").size(), "First[first],");
    EXPECT_EQ(right(), expected + ")");
}

TEST_F(MenuTest, ItemsOfEqualOrderComeBackInTheirFirstOrderWhateverOrderTheyAreShownIn) {
    build_form();
    ui::ControlMenuItem* a = item(u"a", u"A", 5, u"");
    ui::ControlMenuItem* b = item(u"b", u"B", 5, u"");
    ui::ControlMenuItem* c = item(u"c", u"C", 5, u"");
    // A page hidden and shown again shows its children newest first.
    for (ui::ControlMenuItem* hidden : {a, b, c})
        hidden->set_visible(false);
    // If showing an item registered it anew at the end, the key would now read C, B, A. The place
    // from the first registration has to outlast the hiding.
    for (ui::ControlMenuItem* shown : {c, b, a})
        shown->set_visible(true);
    EXPECT_EQ(right(), "Menu[#FakeId#](A[a],B[b],C[c])");
}

TEST_F(MenuTest, HidingAnItemRemovesItAndShowingItPutsItBackInOrder) {
    build_form();
    item(u"a", u"A", 1, u"");
    ui::ControlMenuItem* b = item(u"b", u"B", 2, u"");
    item(u"c", u"C", 3, u"");
    item(u"e", u"", 4, u"");
    b->set_visible(false);
    EXPECT_EQ(right(), "Menu[#FakeId#](A[a],C[c],[e])") << "an empty text stays empty";
    b->set_visible(true);
    // Hiding and showing the whole form must leave its items as they were, including the one that
    // has just come back.
    form->set_visible(false);
    form->set_visible(true);
    EXPECT_EQ(right(), "Menu[#FakeId#](A[a],B[b],C[c],[e])");
    // A disabled item keeps its place, unlike a hidden one, and is merely marked. The children are
    // a, b, c, e, so index 1 is b.
    b->set_enabled(false);
    MenuItem key(u"#FakeId#", u"");
    form->menu().build_right_soft_key(key);
    EXPECT_FALSE(key.children[1].enabled);
    EXPECT_EQ(key.children[1].owner, b);
}

// Native menus that write their calls and choose a command given in advance.
class RecordingMenus : public ui::NativeMenu {
public:
    std::vector<std::string> calls;
    // The command number that tracking reports as chosen; 0 stands for a menu dismissed without a
    // choice.
    int choose = 0;
    // Handles are plain counters, starting at 1 because 0 would be a null menu. Clearing `calls`
    // does not reset them, so a second menu shown by the same test begins at 3.
    int next = 1;

    HMENU create_popup_menu() override {
        calls.push_back("create " + std::to_string(next));
        return reinterpret_cast<HMENU>(LONG_PTR(next++));
    }
    // For a command `item` is its number, for a popup it is the handle of the submenu, so "popup
    // 2" names the menu created second.
    bool append_menu(HMENU menu, UINT flags, UINT_PTR item, const std::u16string& text) override {
        std::string what = std::to_string(LONG_PTR(menu)) + " ";
        if (flags & ui::kMenuSeparator)
            what += "separator";
        else
            what += "\"" + narrow(text) + "\" " +
                    ((flags & ui::kMenuPopup) ? "popup " : "command ") + std::to_string(item) +
                    ((flags & ui::kMenuGrayed) ? " grayed" : "") +
                    ((flags & ui::kMenuChecked) ? " checked" : "");
        calls.push_back(what);
        return true;
    }
    int item_count(HMENU) override { return 0; }
    bool remove_menu(HMENU, UINT) override { return false; }
    bool delete_menu(HMENU, UINT) override { return false; }
    int track_popup_menu(HMENU menu, UINT flags, int x, int y, HWND) override {
        calls.push_back("track " + std::to_string(LONG_PTR(menu)) + " flags " +
                        std::to_string(flags) + " at " + std::to_string(x) + "," +
                        std::to_string(y));
        return choose;
    }
    bool destroy_menu(HMENU menu) override {
        calls.push_back("destroy " + std::to_string(LONG_PTR(menu)));
        return true;
    }
};

TEST_F(MenuTest, APopupMenuAtAPointGivesTheChosenIdAndItsOwner) {
    add(placed(u"owner_a", {0, 0}, {10, 10}));
    build_form();
    MoveWindow(form->window(), 0, 26, 240, 268, TRUE);
    auto owner_a = probe(u"owner_a");
    MenuItem root(u"root", u"");
    MenuItem open(u"open", u"Open");
    open.shortcut = u"Ctrl+O";
    open.owner = owner_a.get();
    open.separator_after = true;
    MenuItem sub(u"sub", u"More");
    MenuItem off(u"off", u"Off");
    off.enabled = false;
    off.checked = true;
    sub.children.add(off);
    root.children.add(open);
    root.children.add(sub);
    root.children.add_separator(); // on the last item: never shown
    // Open keeps the owner it was given above: the check on `chosen_owner` below would fail if
    // this call overwrote it.
    ui::set_owner(root, nullptr);

    RecordingMenus menus;
    // The replacement is a local object, so the previous menus are put back before the test ends.
    ui::NativeMenu* previous = ui::set_native_menu(&menus);
    Control* chosen_owner = nullptr;
    // Commands are numbered through the whole tree and the popup entry takes no number: Open is 1
    // and Off, inside the submenu, is 2. Choosing 1 is turned back into the id "open".
    menus.choose = 1;
    EXPECT_EQ(ui::show_popup_menu(*form, root, {10, 20}, 2, 2, &chosen_owner), u"open");
    EXPECT_EQ(chosen_owner, owner_a.get());
    // The submenu is created and filled before "More" is appended, as that entry needs its handle.
    // The client point 10,20 becomes 10,46 on the screen because the form stands at 0,26. Flags
    // 296 are 256 plus 40 that come with the arguments 2, 2; the later call without them sends 256
    // alone. Destroying menu 1 is enough, since Windows destroys attached submenus along with it.
    EXPECT_EQ(menus.calls, (std::vector<std::string>{
                               "create 1", "1 \"Open\tCtrl+O\" command 1", "1 separator",
                               "create 2", "2 \"Off\" command 2 grayed checked",
                               "1 \"More\" popup 2", "track 1 flags 296 at 10,46", "destroy 1"}));

    menus.calls.clear();
    menus.choose = 0;
    // Set to a real owner first, so that finding null afterwards proves that the call cleared it.
    chosen_owner = owner_a.get();
    EXPECT_EQ(ui::track_popup_menu(*form, root, {0, 0}, &chosen_owner), u"");
    EXPECT_EQ(chosen_owner, nullptr) << "dismissed without a choice";
    // The last call is the destroy, so the tracking is the one before it.
    EXPECT_EQ(menus.calls.at(menus.calls.size() - 2), "track 3 flags 256 at 0,26");
    ui::set_native_menu(previous);
}

// A manager that writes what the form window hands it.
class RecordingManager : public ui::MenuManager {
public:
    // Static because the managers are made by the factory and the test never holds one. While it
    // is null, lines are dropped, which lets a manager outlive the test's local log.
    static std::vector<std::string>* log;
    void on_command(ui::Form&, WPARAM w, LPARAM) override { add("command " + std::to_string(w)); }
    void on_init_menu_popup(ui::Form&, HMENU, LPARAM l) override {
        add("init_popup " + std::to_string(l));
    }
    void on_hot_key(ui::Form&, WPARAM w, LPARAM) override { add("hot_key " + std::to_string(w)); }
    void mark_dirty(ui::Form&) override { add("dirty"); }
    void rebuild(ui::Form&) override { add("rebuild"); }
    void set_visible(ui::Form&, bool visible) override {
        add(std::string("visible ") + (visible ? "1" : "0"));
    }

private:
    static void add(const std::string& line) {
        if (log)
            log->push_back(line);
    }
};
std::vector<std::string>* RecordingManager::log = nullptr;

std::unique_ptr<ui::MenuManager> recording_manager(bool, bool) {
    return std::make_unique<RecordingManager>();
}

TEST_F(MenuTest, TheFormWindowHandsMenuMessagesToItsManagerAndRebuildsAfterThem) {
    std::vector<std::string> log;
    RecordingManager::log = &log;
    // The factory has to be in place before build_form, because the form gets its manager from it.
    ui::MenuManagerFactory previous = ui::set_menu_manager_factory(recording_manager);
    build_form();
    HWND window = form->window();

    SendMessageW(window, WM_COMMAND, 5, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"command 5"})) << "no menu-main: no rebuild";

    log.clear();
    // Adding the main menu marks the manager dirty but does not rebuild. From here on, a handled
    // menu message is followed by a rebuild.
    auto menu_main = std::make_unique<ui::ControlMenuMainImpl>(form.get(), u"menuMain", 2);
    EXPECT_EQ(form->menu_main(), menu_main.get());
    EXPECT_EQ(log, (std::vector<std::string>{"dirty"}));
    log.clear();
    SendMessageW(window, WM_COMMAND, 6, 0);
    SendMessageW(window, WM_HOTKEY, 7, 0);
    SendMessageW(window, WM_INITMENUPOPUP, 0, 101);
    SendMessageW(window, WM_ERASEBKGND, 0, 0);
    SendMessageW(window, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"command 6", "rebuild", "hot_key 7", "rebuild",
                                             "init_popup 101", "rebuild"}))
        << "erasing and focus are not followed by a rebuild";

    log.clear();
    // A new item likewise just marks the menu dirty; the rebuild is left for later.
    item(u"a", u"A", 1, u"");
    EXPECT_EQ(log, (std::vector<std::string>{"dirty"}));
    items.clear();
    // The form must forget its main menu when that is destroyed, or it would keep a dangling
    // pointer.
    menu_main.reset();
    EXPECT_EQ(form->menu_main(), nullptr);
    // The form and its manager live on until teardown, after the local log is gone, so the pointer
    // is cleared here.
    RecordingManager::log = nullptr;
    ui::set_menu_manager_factory(previous);
}

} // namespace

// Button behaviours by Action and device kind: what each Action does for the user on each kind of
// handheld, OK buttons and the title bar's OK, Smartphone buttons turned into soft-key items,
// captions and close boxes.
#include "platform/message.h"
#include "platform/window.h"
#include "tests/ui/controls/buttons/button_fixture.h"
#include "ui/controls/buttons/control_button.h"
#include "ui/controls/buttons/menu_button_impls.h"
#include "ui/controls/buttons/window_button_impls.h"
#include "ui/forms/form_impl.h"

namespace {

using namespace buttons_test;
using ui::ControlButton;

// The behaviour's class, then "d" when drawn and "f" when it takes the focus.
std::string kind_of(ui::ControlButtonImpl* impl) {
    // A null behaviour gets a word of its own, so a failed expectation prints it and does not
    // crash on the calls below.
    if (!impl)
        return "none";
    std::string name = "plain";
    // The first cast that succeeds decides the name, so a class derived from another in this chain
    // has to be tested before its base. A behaviour that matches none stays "plain".
    if (dynamic_cast<ui::ControlButtonImplCaptionPocket*>(impl))
        name = "caption";
    else if (dynamic_cast<ui::ControlButtonImplCaptionSmartphone*>(impl))
        name = "caption_sp";
    else if (dynamic_cast<ui::ControlButtonImplClosePocket*>(impl))
        name = "close";
    else if (dynamic_cast<ui::ControlButtonImplOKPocket*>(impl))
        name = "ok";
    else if (dynamic_cast<ui::ControlButtonCloseSmartphone*>(impl))
        name = "close_sp";
    else if (dynamic_cast<ui::ControlButtonImplMenuOK*>(impl))
        name = "menu_ok";
    else if (auto* menu = dynamic_cast<ui::ControlButtonImplMenu*>(impl))
        name = "menu" + narrow(menu->group());
    // The flags come from the behaviour itself, so "plain d" means drawn but not taking the focus.
    return name + (impl->drawn() ? " d" : "") + (impl->takes_focus() ? " f" : "");
}

class BehaviourTest : public ButtonFixture {
protected:
    // What the user meets of a button with text "Hi": "d" drawn, "f" it takes the focus, "L" /
    // "R" an item of the left / right soft key, "T" the title bar's OK, "c" it titles the
    // window, "x" a click closes the form.
    std::string met(ControlButton& b) {
        // The letters are joined in the order of the add calls below, and the expected strings of
        // the table rely on that order: "d f L T" would not match if T were asked before L.
        std::string seen;
        auto add = [&](bool yes, const char* what) {
            if (yes)
                seen += seen.empty() ? what : std::string(" ") + what;
        };
        // The red Normal picture is stretched over the 4 x 2 node, so a drawn button fills the
        // whole top row with R.
        add(painted({4, 2})[0] == "RRRR", "d");
        add(b.wants_focus(), "f");
        // The brackets keep the search to the item's id, not its text. Items inside a popup are
        // found too, since the key's text lists its children.
        const std::string item = "[" + narrow(b.name()) + "]";
        add(left_key().find(item) != std::string::npos, "L");
        add(right_key().find(item) != std::string::npos, "R");
        add((GetWindowLongW(form->window(), GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) != 0, "T");
        char16_t title[16] = {};
        GetWindowTextW(form->window(), title, 16);
        add(narrow(title) == "Hi", "c");
        // Close messages still waiting from earlier are thrown away first, otherwise one of them
        // would be taken for the result of the click below.
        MSG msg{};
        while (PeekMessageW(&msg, form->window(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
        }
        b.click();
        // Taking the message out of the queue also keeps the form from handling it, so the same
        // form serves the next case.
        add(PeekMessageW(&msg, form->window(), WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE, "x");
        return seen;
    }
};

// One form holds a node for each Action, and each button is made, examined and destroyed before
// the next one. All nodes lie at the same place, so two live buttons would spoil each other's
// picture and soft keys.
TEST_F(BehaviourTest, EachActionBehavesAsItsKindOfHandheldWants) {
    struct Case {
        const char16_t* action;
        const char* pocket2003;
        const char* pocket;
        const char* smartphone;
    };
    // An empty string means that the user meets nothing of the button. BUTTON_OK shows the three
    // columns apart: only the title bar's OK on pocket2003, a left soft key beside it on pocket,
    // and the soft key alone on smartphone.
    const Case cases[] = {
        {u"NOTHING", "d f", "d f", "R"},
        {u"CAPTION", "c", "c", "c"},
        {u"BORDER_LEFT", "", "", ""},
        {u"CORNER_TOP_RIGHT", "", "", ""},
        {u"BUTTON_CLOSE", "d f x", "d f x", "R x"},
        {u"BUTTON_MINIMIZE", "d f", "d f", ""},
        {u"BUTTON_MAXIMIZE", "d f", "d f", ""},
        {u"BUTTON_SYSMENU", "", "", ""},
        {u"BUTTON_OK", "T", "L T", "L"},
        {u"BUTTON_CANCEL", "d f", "d f R", "R"},
        {u"BUTTON_YES", "d f T", "d f L T", "L"},
        {u"BUTTON_NO_MENU", "d f", "d f", "d f"},
        {u"BUTTON_SIMPLE_OK", "T", "T", ""},
    };
    for (const Case& c : cases)
        node(c.action, 0, {{u"Action", c.action}, {u"Text", u"Hi"}}).pictures = {
            stretched(u"Normal", u"red")};
    build_form();
    for (const Profile& profile : kProfiles) {
        use(profile);
        for (const Case& c : cases) {
            // A caption from an earlier case would still be in the title and count as "c" for this
            // one.
            SetWindowTextW(form->window(), u"");
            ControlButton b(form.get(), c.action, 0);
            // The smartphone flag is asked first because the Smartphone profile sets both flags;
            // asking for wm5_or_later first would pick the pocket column for it.
            const char* expected = profile.platform.smartphone     ? c.smartphone
                                   : profile.platform.wm5_or_later ? c.pocket
                                                                   : c.pocket2003;
            EXPECT_EQ(met(b), expected) << profile.name << " " << narrow(c.action);
        }
        EXPECT_TRUE(form->menu().providers().empty()) << "every item leaves with its button";
        EXPECT_TRUE(form->impl().ok_buttons().empty());
    }
}

// A button becomes a menu item only when it belongs to the form and wants the focus. The same form
// gives one button of each sort, told apart by the last constructor argument, 0 for the form's
// node and 1 for the global element.
TEST_F(BehaviourTest, SmartphoneOnlyTurnsTheFormsOwnFocusWantingButtonsIntoMenuItems) {
    node(u"b", 0);
    skin_tools::Element& global = source.globals.emplace_back();
    global.name = u"Global";
    build_form();
    use(kSmartphone);
    ControlButton own(form.get(), u"b", 0);
    ControlButton element(form.get(), u"Global", 1);
    EXPECT_EQ(kind_of(own.behaviour()), "menu");
    EXPECT_EQ(kind_of(element.behaviour()), "plain d");
    // The behaviour is fetched again after each change of the wish, because it is replaced by an
    // object of another class; a pointer kept from before must not be used.
    own.set_want_focus(false);
    EXPECT_EQ(kind_of(own.behaviour()), "plain d") << "a new behaviour follows the wish";
    EXPECT_TRUE(form->menu().providers().empty());
    own.set_want_focus(true);
    EXPECT_EQ(kind_of(own.behaviour()), "menu");
}

// Follows the soft keys through the buttons' whole life: built from four buttons, changed by
// greying, hiding and renaming, then chosen from.
TEST_F(BehaviourTest, SmartphoneButtonsAreSoftKeyItemsWhileVisible) {
    // The skin's z-order keeps an item's place when it comes back.
    node(u"save", 0, {{u"Text", u"Save"}}).integers = {{u"ZOrder", 1}};
    node(u"load", 5, {{u"Text", u"Load"}}).integers = {{u"ZOrder", 2}};
    node(u"ok", 10, {{u"Text", u"Done"}, {u"Action", u"BUTTON_OK"}});
    node(u"cancel", 15, {{u"Text", u"Cancel"}, {u"Action", u"BUTTON_CANCEL"}}).integers = {
        {u"ZOrder", 3}};
    build_form();
    use(kSmartphone);
    ControlButton save(form.get(), u"save", 0);
    ControlButton load(form.get(), u"load", 0);
    ControlButton ok(form.get(), u"ok", 0);
    ControlButton cancel(form.get(), u"cancel", 0);
    EXPECT_EQ(left_key(), "Done[ok]");
    EXPECT_EQ(right_key(), "Menu[#FakeId#](Save[save],Load[load],Cancel[cancel])");
    // The area is 20 wide so that it covers all four nodes, the last of which starts at 15.
    EXPECT_EQ(painted({20, 2}), std::vector<std::string>(2, std::string(20, '.')))
        << "none is on the screen";

    // The three changes show differently: a disabled item stays and gets the "-" mark, a hidden
    // one leaves the list, and a new text replaces the old under the same id.
    load.set_enabled(false);
    save.set_visible(false);
    cancel.set_text(u"Back");
    EXPECT_EQ(right_key(), "Menu[#FakeId#](Load[load]-,Back[cancel])");
    save.set_visible(true);
    // Showing a button that is already visible must not add its item a second time.
    save.set_visible(true);
    EXPECT_EQ(right_key(), "Menu[#FakeId#](Save[save],Load[load]-,Back[cancel])");

    // Choosing an item raises the command on its owner, the button, which clicks.
    ui::MenuItem key(u"#FakeId#", u"");
    // The placeholder id is overwritten by the build, since the key then stands for the OK button,
    // and the owner is filled in with it.
    form->menu().build_left_soft_key(key);
    journal.clear();
    EXPECT_TRUE(key.owner->on_command(key.id));
    EXPECT_EQ(journal.take(), "form.clicked ok");
}

// The form keeps its OK buttons in a list, and the style bit follows whether that list has
// entries. All four nodes have the same Action, so only visibility, enabling and order decide
// which one is clicked.
TEST_F(BehaviourTest, TitleBarOkShowsWhileRegisteredAndClicksTheFirstVisibleEnabledOne) {
    for (const char16_t* n : {u"hidden", u"off", u"ok", u"yes"})
        node(n, 0, {{u"Action", u"BUTTON_OK"}});
    build_form();
    auto ok_shown = [&] {
        return (GetWindowLongW(form->window(), GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) != 0;
    };
    for (const Profile& profile : {kPocketPC2003, kPocketPC}) {
        SCOPED_TRACE(profile.name);
        use(profile);
        EXPECT_FALSE(ok_shown());
        {
            // The block ends the buttons' lives before the last check. The two that get hidden and
            // disabled are made first, so the command has to pass over them to reach ok, and yes
            // shows that it stops there.
            ControlButton hidden(form.get(), u"hidden", 0);
            ControlButton off(form.get(), u"off", 0);
            ControlButton ok(form.get(), u"ok", 0);
            ControlButton yes(form.get(), u"yes", 0);
            EXPECT_TRUE(ok_shown());
            hidden.set_visible(false);
            off.set_enabled(false);
            journal.clear();
            // SendMessageW returns after the form has handled the command, so the journal can be
            // read at once.
            SendMessageW(form->window(), WM_COMMAND, IDOK, 0);
            EXPECT_EQ(journal.take(), "form.clicked ok");
        }
        EXPECT_FALSE(ok_shown()) << "gone with the last OK button";
    }
}

TEST_F(BehaviourTest, CaptionTitlesTheFormWindowAndCloseBoxClosesIt) {
    node(u"caption", 0, {{u"Action", u"CAPTION"}, {u"Text", u"Hello"}});
    node(u"close", 5, {{u"Action", u"BUTTON_CLOSE"}});
    node(u"sys", 10, {{u"Action", u"BUTTON_SYSMENU"}});
    build_form();
    auto title = [&] {
        char16_t text[64] = {};
        GetWindowTextW(form->window(), text, 64);
        return narrow(text);
    };
    for (const Profile& profile : kProfiles) {
        SCOPED_TRACE(profile.name);
        use(profile);
        ControlButton caption(form.get(), u"caption", 0);
        // From the second profile on, the window still has the title "World" from the round
        // before, so this also shows that making the button writes the title.
        EXPECT_EQ(title(), "Hello");
        caption.set_text(u"World"); // no tray window to tell on Smartphone
        EXPECT_EQ(title(), "World");

        ControlButton sys(form.get(), u"sys", 0);
        EXPECT_FALSE(sys.wants_focus());
        // Nothing is checked after these two calls; they only have to run through on a behaviour
        // that is not drawn.
        sys.on_command(u"sys");
        sys.set_visible(false);

        ControlButton close(form.get(), u"close", 0);
        MSG msg{};
        while (PeekMessageW(&msg, form->window(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
        }
        close.click();
        // The message is removed here, so the form stays open for the next profile.
        EXPECT_TRUE(PeekMessageW(&msg, form->window(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
    }
}

TEST_F(BehaviourTest, SmartphoneCaptionTellsTheTrayWindowWhenThereIsOne) {
    node(u"caption", 0, {{u"Action", u"CAPTION"}, {u"Text", u"Hello"}});
    build_form();
    use(kSmartphone);
    // A bare window of class tray stands in for the system's one, so that the caption finds a
    // window to tell.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"tray";
    RegisterClassW(&wc);
    HWND tray =
        CreateWindowExW(0, u"tray", u"tray", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tray, nullptr);
    ControlButton caption(form.get(), u"caption", 0);
    caption.set_text(u"World");
    int told = 0;
    MSG msg{};
    // PeekMessageW returns posted messages only; one sent directly would go to the window
    // procedure and not be counted. The filter on this window and WM_USER leaves other traffic
    // out.
    while (PeekMessageW(&msg, tray, WM_USER, WM_USER, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, 4u);
        EXPECT_EQ(msg.lParam, 0);
        ++told;
    }
    EXPECT_EQ(told, 2) << "at creation and at the change";
    // The window goes before its class, since a class with living windows cannot be unregistered.
    // Removing both leaves later tests without a tray window.
    DestroyWindow(tray);
    UnregisterClassW(u"tray", nullptr);
}

} // namespace

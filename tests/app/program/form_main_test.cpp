// The main form with the installed default skin, in this process: page commands, the command
// lines a later start hands over, and closing only through "Exit".
#include "app/program/form_main.h"
#include "app/program/start_up.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/registry.h"
#include "foundation/text.h"

#include "platform/window.h"
#include "platform/window_test_hooks.h"

#include <algorithm>
#include <fstream>

namespace {

// Runs a real main form on a Document in this process and feeds it from each side: page commands
// through on_command, handed-over lines through on_copy_data, events through the Document's
// notify, and window messages. The tests then read which page is visible, the state of the window
// and the Document's settings. Steps within a test build on each other, since the form remembers
// the page recognition was opened from. pump() is called where an effect may still be waiting in
// the message queue.
class FormMainTest : public app_test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The screen has the size that the skin is loaded for below.
        PlatformTest_SetScreenSize(240, 320);
        app_test::copy_default_skin_to_program(root_);
        Document& document = make_document();
        ASSERT_TRUE(document.properties.load_skin(kSkinPath, {240, 320}, {0, 0}));
        // Stops here if the installed skin has no layout for this screen, before a form is built
        // on it.
        ASSERT_TRUE(document.properties.skin_fits(kSkinName, {240, 320}));
        form_ = std::make_unique<FormMain>(&document.properties);
    }
    void TearDown() override {
        // The form points to the Document's properties, so it is destroyed before the base fixture
        // is torn down.
        form_.reset();
        DocumentTest::TearDown();
    }

    // The one page shown.
    std::u16string shown() {
        // All pages are counted instead of stopping at the first visible one, so two pages shown
        // at once are noticed.
        std::u16string name;
        int visible = 0;
        const std::pair<ui::ControlPanel*, const char16_t*> pages[] = {
            {&form_->main_page(), u"Main"},
            {&form_->recognition_page(), u"Recognize"},
            {&form_->commands_page(), u"Commands"},
            {&form_->settings_page(), u"Settings"}};
        for (const auto& [page, page_name] : pages)
            if (page->is_visible()) {
                name = page_name;
                ++visible;
            }
        // With no page or several visible the result is the count, such as "(0)" or "(2)", which
        // equals no page name and tells the failure apart.
        return visible == 1 ? name : u"(" + std::u16string(1, char16_t(u'0' + visible)) + u")";
    }

    // Built in SetUp after the skin is loaded, and released before the Document it points into.
    std::unique_ptr<FormMain> form_;
};

TEST_F(FormMainTest, PageCommandsShowOnePageAndRecognitionRemembersWhereItCameFrom) {
    EXPECT_EQ(shown(), u"Main");
    EXPECT_TRUE(form_->on_command(u"Commands"));
    EXPECT_EQ(shown(), u"Commands");
    EXPECT_TRUE(form_->on_command(u"Recognize"));
    EXPECT_EQ(shown(), u"Recognize");
    // The page left for recognition is remembered, not the main page by default.
    EXPECT_EQ(form_->return_page(), u"Commands");
    form_->on_command(u"Settings");
    form_->on_command(u"Recognize");
    EXPECT_EQ(form_->return_page(), u"Settings");
    form_->on_command(u"Main");
    form_->on_command(u"Recognize");
    EXPECT_EQ(form_->return_page(), u"Main");
    // Page names are matched by case: "main" is refused, and the page shown stays.
    EXPECT_FALSE(form_->on_command(u"main"));
    EXPECT_EQ(shown(), u"Recognize");
}

TEST_F(FormMainTest, TheRecognitionPageRunsWhileShownAndItsEndReturnsToThePageItCameFrom) {
    RecognizingPanel& page = form_->recognition_page();
    // Looks for this page's own item by address, so another provider with the same text would not
    // count.
    const auto offers_abort = [&] {
        const auto& providers = form_->menu().providers();
        return std::find(providers.begin(), providers.end(), &page.abort_item) != providers.end();
    };
    EXPECT_FALSE(offers_abort());
    EXPECT_FALSE(page.timer().is_active());

    // Each round has to start and end recognition completely, as the next one begins with the same
    // page object.
    for (const char16_t* from : {u"Main", u"Commands", u"Settings"}) {
        SCOPED_TRACE(std::string(from, from + std::char_traits<char16_t>::length(from)));
        form_->on_command(from);
        ASSERT_TRUE(form_->on_command(u"Recognize"));
        EXPECT_EQ(shown(), u"Recognize");
        // The page keeps its own copy of the way back, and it must agree with the page the form
        // came from.
        EXPECT_EQ(page.return_page(), from);
        EXPECT_EQ(page.state(), RecognizingPanel::STATE_START);
        EXPECT_TRUE(page.timer().is_active());
        EXPECT_TRUE(offers_abort());

        // The menu's "Abort" reaches the page, which hands the form back its page command.
        EXPECT_TRUE(page.abort_item.on_command(u"Abort"));
        // Aborting must return to the page the round began on and also stop the timer and take the
        // menu item away, or recognition would go on behind another page.
        EXPECT_EQ(shown(), from);
        EXPECT_EQ(page.state(), RecognizingPanel::STATE_CLOSING);
        EXPECT_FALSE(page.timer().is_active());
        EXPECT_FALSE(offers_abort());
    }

    // "Recognize" again while the page runs starts it afresh, to come back to the main page.
    form_->on_command(u"Commands");
    form_->on_command(u"Recognize");
    // Calls the timer's handler by hand, which takes the page from its start to listening without
    // waiting. Only from there does a restart show as a change of state.
    page.on_timer(page.timer());
    ASSERT_EQ(page.state(), RecognizingPanel::STATE_LISTENING);
    form_->on_command(u"Recognize");
    EXPECT_EQ(page.state(), RecognizingPanel::STATE_START);
    // The page left this time is the recognition page itself, which cannot be its own way back, so
    // "Commands" gives way to "Main".
    EXPECT_EQ(page.return_page(), u"Main");
    page.finish(false);
    EXPECT_EQ(shown(), u"Main");
}

TEST_F(FormMainTest, TheMagicWordHeardOpensTheRecognitionPageFromWhicheverPageShows) {
    for (const char16_t* from : {u"Main", u"Commands", u"Settings"}) {
        SCOPED_TRACE(std::string(from, from + std::char_traits<char16_t>::length(from)));
        form_->on_command(from);
        // The event goes through the Document, as the form gets it by listening there and not by a
        // direct call.
        document_->notify(EVENT_MAGIC_WORD);
        EXPECT_EQ(shown(), u"Recognize");
        EXPECT_EQ(form_->return_page(), from);
        // Ends recognition so that the next round leaves from an ordinary page. The last round
        // ends on Settings, which the loop below expects.
        form_->recognition_page().finish(false);
    }
    // Other events leave the page as it is.
    for (std::int32_t event : {EVENT_COMMANDS_CHANGED, EVENT_MAGIC_STATE, EVENT_CONFIRM_CORRECT}) {
        document_->notify(event);
        EXPECT_EQ(shown(), u"Settings");
    }
}

TEST_F(FormMainTest, HandedOverLinesSwitchPagesListeningAndTheContactList) {
    Document& document = *Document::instance();
    // The length of 10 takes in the NUL after the nine letters of "recognize"; without it the
    // string would end before the NUL.
    form_->on_copy_data(std::u16string(u"recognize\0", 10));
    EXPECT_EQ(shown(), u"Recognize");
    form_->on_copy_data(u"auto");
    // "auto" asks for nothing, so the page opened by the line before stays.
    EXPECT_EQ(shown(), u"Recognize");

    form_->on_copy_data(u"magic_on");
    EXPECT_TRUE(document.user_wants_magic);
    DWORD saved = 0;
    // The choice must be in the registry as well as in the Document.
    EXPECT_TRUE(os::reg_read_dword(kSettingsKey, u"UserWantsMagic", saved));
    EXPECT_EQ(saved, 1u);
    // Any line that starts with "magic" but not with "magic_on" turns listening off.
    form_->on_copy_data(u"magic");
    EXPECT_FALSE(document.user_wants_magic);
    EXPECT_EQ(shown(), u"Recognize");

    // A negative number is a valid id. No contact has this one, yet the line still opens the
    // contacts.
    form_->on_copy_data(u"contact -7");
    EXPECT_EQ(shown(), u"Commands");
    EXPECT_EQ(document.selected_type, TYPE_CONTACT);
    // This line only brings the program forward, so the page from the contact line stays.
    form_->on_copy_data(u"%CommandLineEmpty%");
    EXPECT_EQ(shown(), u"Commands");
    EXPECT_TRUE(form_->is_visible());
}

TEST_F(FormMainTest, AContactLineOpensTheContactsWithTheContactsFirstNumberCurrent) {
    add_contact(u"Anna", u"0161 496 0000");
    // Bob gets two numbers, and therefore two rows, to show which of them the line selects.
    const std::int32_t bob = add_contact(u"Bob", u"0161 496 0001", u"0161 496 0002");
    add_contact(u"Carol", u"0161 496 0003");
    CommandsPanel& page = form_->commands_page();
    // Typing "c" leaves only Carol in the list, so Bob's rows are hidden until the line clears the
    // filter.
    page.cmbType.set_current_index(TYPE_CONTACT);
    page.listCommands.on_char(u"c");
    ASSERT_EQ(page.listCommands.rows(), 1) << "a filter the line must clear";
    form_->on_copy_data(u"contact " + liba::widen(std::to_string(bob)));
    EXPECT_EQ(shown(), u"Commands");
    EXPECT_EQ(page.cmbType.current_index(), TYPE_CONTACT);
    // One row each for Anna and Carol and two for Bob.
    EXPECT_EQ(page.listCommands.rows(), 4);
    const Command& current = page.listCommands.current_command();
    EXPECT_EQ(current.id, bob);
    EXPECT_EQ(current.link, u"0161 496 0002") << "\"Bob home\" comes first in the list";

    // From another type and page, again; an id no contact has selects no row of its own.
    page.cmbType.set_current_index(TYPE_MAGIC);
    form_->on_command(u"Main");
    form_->on_copy_data(u"contact " + liba::widen(std::to_string(bob)));
    EXPECT_EQ(shown(), u"Commands");
    EXPECT_EQ(page.cmbType.current_index(), TYPE_CONTACT);
    EXPECT_EQ(page.listCommands.current_command().id, bob);
    // Bob's row was current before this line, so row 0 shows that the selection was not simply
    // left where it was.
    form_->on_copy_data(u"contact 999999");
    EXPECT_EQ(page.listCommands.current_row(), 0) << "the rebuilt list's first row";
}

TEST_F(FormMainTest, AChangedScreenGetsTheSkinsLayoutForItsShapeWithEveryButtonOnIt) {
    RecognizingPanel& page = form_->recognition_page();
    // The recognition page stays open throughout, because its two buttons are the ones measured.
    form_->on_command(u"Recognize");
    struct Screen {
        int width, height;
    };
    // Turned, back, and turned again.
    for (const Screen screen : {Screen{320, 240}, Screen{240, 320}, Screen{320, 240}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        std::ofstream(root_.path() + "/.talkmesh/settings", std::ios::trunc)
            << "screen=" << screen.width << "x" << screen.height << "\n";
        // The settings file and the screen size both change before the message goes out, so the
        // form finds the new size when it handles it.
        PlatformTest_SetScreenSize(screen.width, screen.height);
        SendMessageW(form_->window(), WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
        pump();
        RECT client{};
        GetClientRect(form_->window(), &client);
        EXPECT_EQ(client.right, screen.width);
        // The client area is lower than the screen but must keep more than two thirds of it:
        // between 160 and 240 on the 320x240 screen.
        EXPECT_LT(client.bottom, screen.height);
        EXPECT_GT(client.bottom, screen.height * 2 / 3);
        for (const ui::Control* button : {static_cast<ui::Control*>(&page.correct_button),
                                          static_cast<ui::Control*>(&page.wrong_button)}) {
            // The button's lower right corner; if it lies within the client area, the button does
            // not run off the right or bottom edge.
            const ui::Point far = button->position() + button->size();
            EXPECT_LE(far.x, client.right);
            EXPECT_LE(far.y, client.bottom);
            // At a width of 320 the button must be wider than 106, and at 240 wider than 80.
            EXPECT_GT(button->size().x, screen.width / 3) << "a layout made for this shape";
        }
        EXPECT_EQ(shown(), u"Recognize");
    }
}

TEST_F(FormMainTest, AutoAndMagicLinesLeaveTheWindowWhereItIs) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FormMainTestOther";
    RegisterClassW(&wc);
    HWND other = CreateWindowExW(0, u"FormMainTestOther", u"Other", WS_VISIBLE, 0, 0, 240, 320,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // The form starts hidden behind another window, so both showing it and bringing it forward
    // would be noticed.
    form_->show(false);
    SetForegroundWindow(other);
    for (const char16_t* line : {u"auto", u"magic_on", u"magic_off"}) {
        form_->on_copy_data(line);
        // Lets anything posted by the line take effect before the checks; a late activation would
        // otherwise be missed.
        pump();
        EXPECT_EQ(GetForegroundWindow(), other) << liba::narrow(line);
        EXPECT_FALSE(form_->is_visible()) << liba::narrow(line);
    }
    // Any other line brings the program forward.
    form_->on_copy_data(u"%CommandLineEmpty%");
    // The counterpart to the loop: the same hidden form must come forward for this line, so the
    // checks above do not pass merely because it never could.
    pump();
    EXPECT_EQ(GetForegroundWindow(), form_->window());
    EXPECT_TRUE(form_->is_visible());
    DestroyWindow(other);
}

TEST_F(FormMainTest, OnlyExitClosesTheMainWindow) {
    HWND window = form_->window();
    // A close request from outside must leave the window visible and must not count as a chosen
    // exit.
    SendMessageW(window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(form_->exit_chosen());
    EXPECT_TRUE(form_->on_command(u"Exit"));
    pump();
    // The form object still exists here; the test looks only at the recorded choice and the hidden
    // window.
    EXPECT_TRUE(form_->exit_chosen());
    // Hidden, and its modal loop told to end.
    EXPECT_FALSE(IsWindowVisible(window));
}

} // namespace

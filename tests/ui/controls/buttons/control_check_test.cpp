// The check box: toggled by pen and key with the change event before the click, its checked
// pictures and texts, a reload showing the text of its state, and its soft-key menu item on
// Smartphone.
#include "tests/ui/controls/buttons/button_fixture.h"
#include "ui/controls/buttons/control_button_impl.h"
#include "ui/controls/buttons/control_check.h"

#include <functional>

namespace {

using namespace buttons_test;
using ui::ControlCheck;

// Builds check boxes from skin nodes and compares the form's journal, the painted pixels and the
// shown text after each step. The nodes are added first, build_form() turns them into the form,
// and only then are the controls made over it. Reading the journal with take() also empties it, so
// an expected string covers just what happened since the last take or clear.
class CheckTest : public ButtonFixture {};

TEST_F(CheckTest, PenAndKeyToggleWithTheChangeBeforeTheClick) {
    node(u"c", 0, {{u"Bind", u"A"}}).pictures = {stretched(u"Normal", u"red"),
                                                 stretched(u"CheckedNormal", u"green"),
                                                 stretched(u"CheckedDisabled", u"blue")};
    build_form();
    ControlCheck c(form.get(), u"c", 0);
    using Rows = std::vector<std::string>;
    EXPECT_EQ(painted({4, 2}), (Rows{"RRRR", "RRRR"}));
    const std::function<void()> by_pen = [&] {
        c.on_pen_down({1, 1}, false);
        c.on_pen_up({1, 1}, false);
    };
    const std::function<void()> by_key = [&] {
        form->on_key_down(ui::KEY_A);
        form->on_key_up(ui::KEY_A);
    };
    // Starting unchecked, the pen checks and the key unchecks, twice over. The check ends
    // unchecked, so set_checked(true) after the loop is a real change.
    for (const std::function<void()>& press : {by_pen, by_key, by_pen, by_key}) {
        const bool before = c.is_checked();
        journal.clear();
        press();
        EXPECT_NE(c.is_checked(), before);
        // The press and the release each change the state; the new value is told before the click,
        // so a click handler already reads it.
        EXPECT_EQ(journal.take(),
                  "form.state_changed c | form.state_changed c | form.changed c | form.clicked c");
        EXPECT_EQ(painted({4, 2})[0], c.is_checked() ? "GGGG" : "RRRR");
    }
    c.set_checked(true);
    EXPECT_EQ(journal.take(), "form.changed c") << "the program's change is told too";
    // Setting the value it already has raises nothing.
    c.set_checked(true);
    EXPECT_EQ(journal.take(), "");
    c.set_enabled(false);
    EXPECT_EQ(painted({4, 2})[0], "BBBB") << "Disabled of the checked set";
    by_pen();
    c.click();
    EXPECT_TRUE(c.is_checked()) << "a disabled check keeps its state";
    // This covers the disabling, the tap and click() together: neither changed nor clicked is
    // among them.
    EXPECT_EQ(journal.take(), "form.state_changed c | form.state_changed c");
}

TEST_F(CheckTest, TextFollowsTheStateOnlyWithACheckedText) {
    node(u"plain", 0, {{u"Text", u"Sound"}});
    node(u"two", 5, {{u"Text", u"Off"}, {u"CheckedText", u"On"}});
    build_form();
    ControlCheck plain(form.get(), u"plain", 0);
    ControlCheck two(form.get(), u"two", 0);
    plain.set_checked(true);
    EXPECT_EQ(plain.text(), u"Sound");
    two.set_checked(true);
    EXPECT_EQ(two.text(), u"On");
    two.set_checked(false);
    EXPECT_EQ(two.text(), u"Off");
    // The checked text is replaced while unchecked, so the shown text must not move until the next
    // check.
    two.set_state_text(u"Enabled", true);
    EXPECT_EQ(two.text(), u"Off");
    two.set_checked(true);
    EXPECT_EQ(two.text(), u"Enabled");
    // Called while checked, yet the unchecked state shows the new text as well.
    two.set_text(u"Both");
    two.set_checked(false);
    EXPECT_EQ(two.text(), u"Both");
}

TEST_F(CheckTest, ReadingTheSkinShowsTheTextOfTheStateRead) {
    node(u"c", 0, {{u"Text", u"Off"}, {u"CheckedText", u"On"}}).integers = {{u"Checked", 1}};
    build_form();
    ControlCheck c(form.get(), u"c", 0);
    EXPECT_TRUE(c.is_checked());
    EXPECT_EQ(c.text(), u"On");
    journal.clear();
    c.read_properties();
    EXPECT_EQ(c.text(), u"On");
    // The second read happens while "On" is shown; it must not be taken over as the unchecked
    // text.
    EXPECT_EQ(c.unchecked_text(), u"Off");
    EXPECT_EQ(journal.take(), "") << "reading raises no event";
    c.set_checked(false);
    EXPECT_EQ(c.text(), u"Off");
}

TEST_F(CheckTest, SmartphoneCheckIsACheckableMenuItemUnlessNoMenu) {
    node(u"c", 0, {{u"Text", u"Vibrate"}});
    node(u"box", 5, {{u"Action", u"BUTTON_NO_MENU"}});
    build_form();
    for (const Profile& profile : kProfiles) {
        SCOPED_TRACE(profile.name);
        use(profile);
        // Made anew after use(), as whether a check is drawn depends on the platform.
        ControlCheck c(form.get(), u"c", 0);
        ControlCheck box(form.get(), u"box", 0);
        EXPECT_TRUE(box.behaviour()->drawn());
        EXPECT_TRUE(box.wants_focus());
        EXPECT_EQ(c.behaviour()->drawn(), !profile.platform.smartphone);
        if (!profile.platform.smartphone) {
            EXPECT_EQ(right_key(), "[#FakeId#]");
            continue;
        }
        // Only c appears: the BUTTON_NO_MENU box stays a drawn control and leaves the key alone.
        EXPECT_EQ(right_key(), "Vibrate[c]");
        c.set_checked(true);
        EXPECT_EQ(right_key(), "Vibrate[c]*");
        // Choosing the item toggles the check.
        ui::MenuItem key(u"#FakeId#", u"");
        form->menu().build_right_soft_key(key);
        // The built item names its owner, and the command goes there with the item's id. The check
        // was on, so this turns it off and the star goes.
        key.owner->on_command(key.id);
        EXPECT_FALSE(c.is_checked());
        EXPECT_EQ(right_key(), "Vibrate[c]");
    }
}

} // namespace

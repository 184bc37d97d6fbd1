// The device's buttons over a seeded registry and Windows folder, and the button form's checks
// written back on "Ok": the launcher line given, the command taken back, or nothing on "Cancel".
#include "app/pages/form_buttons.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/path.h"
#include "foundation/registry.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Seeds button keys in the registry, or shortcut files for a Smartphone, lists them as
// ButtonItems, and checks what the form writes back. The form takes its items when it is created,
// so seeding comes first, then toggle() on its list, and then on_command(), which does the
// writing. The launcher line is the command the form assigns; the command it replaces is kept so
// that it can be given back later. The tests read the registry and files again instead of relying
// on the form's items.
std::u16string key_of(const std::u16string& subkey) {
    return std::u16string(kShellKeys) + u"\\" + subkey;
}

// The marker stays in place when the value cannot be read, so a missing value can be told from an
// empty one.
std::u16string value(const std::u16string& subkey, const std::u16string& name) {
    std::u16string out = u"(none)";
    os::reg_read_string(key_of(subkey), name, out);
    return out;
}

// Holds the program's folder and the launcher line built from it, which the tests use both as
// seeds and as expected results.
class Buttons : public app_test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        Document& d = make_document();
        ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
        app_ = os::expand_path(u"%app_path%");
        // The path is quoted because it may hold spaces, and the argument follows the closing
        // quote. Tests compare the whole line, so the quotes count.
        launcher_ = u"\"" + app_ + u"\\TalkmeshCommands.exe\" recognize";
    }
    // The unnamed value of the key holds the command. ResetCmd is left out when empty, so that
    // value() gives "(none)" for a button that never had one.
    void seed(const std::u16string& subkey, const std::u16string& name,
              const std::u16string& command, const std::u16string& reset) {
        os::reg_write_string(key_of(subkey), u"Name", name);
        os::reg_write_string(key_of(subkey), u"", command);
        if (!reset.empty())
            os::reg_write_string(key_of(subkey), u"ResetCmd", reset);
    }
    // Lists the buttons at the moment of the call, so anything seeded later is not in the form.
    std::unique_ptr<FormButtons> form(bool smartphone) {
        return std::make_unique<FormButtons>(nullptr, &Document::instance()->properties,
                                             enumerate_hardware_buttons(smartphone), launcher_);
    }
    std::string hold_key(const char* file) { return host_path(u"%windows%") + "/" + file + ".lnk"; }
    // Writes the shortcut format of the device: the length of the command, a "#" and the command,
    // as in "19#\Windows\camera.exe". Each character is cut to one byte, so the commands must be
    // plain ASCII.
    void write_hold_key(const char* file, const std::u16string& command) {
        std::string text = std::to_string(command.size()) + "#";
        for (char16_t c : command)
            text += char(c);
        app_test::write_host_file(hold_key(file), text);
    }

    std::u16string app_;
    std::u16string launcher_;
};

TEST_F(Buttons, PocketPcButtonsAreSortedByNameAndMarkedWhenTheyStartThisProgram) {
    seed(u"40C3", u"Record", u"\\Windows\\voice.exe", u"");
    // The small "b" tests the sorting: by character code "Button 3" would come before "button 1",
    // but case must not count.
    seed(u"40C1", u"button 1", launcher_, u"\\Windows\\calendar.exe");
    // Another program in the same folder, in single quotes. It counts as ours too, so the check
    // looks for the folder and not for the exact launcher line.
    seed(u"40C2", u"Button 3", u"'" + app_ + u"\\Talkmesh.exe'", u"");
    const std::vector<ButtonItem> items = enumerate_hardware_buttons(false);
    ASSERT_EQ(items.size(), 3u);
    const std::pair<const char16_t*, bool> expected[] = {
        {u"button 1", true}, {u"Button 3", true}, {u"Record", false}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].name, expected[i].first);
        EXPECT_EQ(items[i].ours, expected[i].second);
    }
    EXPECT_EQ(items[0].key, key_of(u"40C1"));
    EXPECT_EQ(items[0].previous_command, u"\\Windows\\calendar.exe");
    // An empty first argument is found in any command, while an empty command does not contain the
    // folder.
    EXPECT_TRUE(is_our_command(u"", u"anything"));
    EXPECT_FALSE(is_our_command(app_, u""));
}

TEST_F(Buttons, OkWritesTheChecksAndCancelWritesNothing) {
    // Lies in the program's folder but is not the launcher line. The form shows it as checked, yet
    // treats it differently on "Ok".
    const std::u16string ours = u"\"" + app_ + u"\\Talkmesh.exe\" -x";
    struct Seed {
        const char16_t* subkey;
        std::u16string command;
        const char16_t* reset;
    };
    struct After {
        std::u16string command;
        std::u16string reset;
    };
    // The rows of "after" belong to the seeds at the same index. In the first case checking C
    // unchecks A and B, and each button swaps its two values: A had the launcher line and a.exe,
    // and ends with a.exe and the launcher line in ResetCmd. In the third, a.exe stays in
    // ResetCmd, because saving our own command there would lose the user's.
    const struct Case {
        const char* what;
        std::vector<Seed> seeds;
        int toggled; // row, by name order A, B, C
        const char16_t* confirm;
        std::vector<After> after;
    } cases[] = {
        {"two on the launcher line, then the third checked",
         {{u"A", launcher_, u"a.exe"}, {u"B", launcher_, u"b.exe"}, {u"C", u"c.exe", u""}},
         2,
         u"Ok",
         {{u"a.exe", launcher_}, {u"b.exe", launcher_}, {launcher_, u"c.exe"}}},
        {"the launcher line unchecked gets its command back",
         {{u"A", launcher_, u"a.exe"}},
         0,
         u"Ok",
         {{u"a.exe", launcher_}}},
        {"another command of ours kept checked: rewritten, its saved command kept",
         {{u"A", ours, u"a.exe"}},
         -1,
         u"Ok",
         {{launcher_, u"a.exe"}}},
        {"another command of ours unchecked: kept",
         {{u"A", ours, u"a.exe"}},
         0,
         u"Ok",
         {{ours, u"a.exe"}}},
        {"cancel",
         {{u"A", launcher_, u"a.exe"}, {u"B", u"b.exe", u""}},
         1,
         u"Cancel",
         {{launcher_, u"a.exe"}, {u"b.exe", u"(none)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY root = nullptr;
        for (const char16_t* subkey : {u"A", u"B", u"C"})
            RegDeleteKeyW(root, os::reg_split_root(key_of(subkey), root).c_str());
        for (const Seed& s : c.seeds)
            seed(s.subkey, s.subkey, s.command, s.reset);
        std::unique_ptr<FormButtons> buttons = form(false);
        // Row -1 changes nothing, which serves the case that only confirms.
        buttons->list().toggle(c.toggled);
        EXPECT_TRUE(buttons->on_command(c.confirm));
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            const std::u16string subkey = c.seeds[i].subkey;
            EXPECT_EQ(value(subkey, u""), c.after[i].command) << i;
            EXPECT_EQ(value(subkey, u"ResetCmd"), c.after[i].reset) << i;
        }
    }
}

TEST_F(Buttons, AtMostOneRowIsCheckedAndRowsBeyondTheItemsAreIgnored) {
    seed(u"A", u"A", launcher_, u"");
    seed(u"B", u"B", launcher_, u"");
    seed(u"C", u"C", u"c.exe", u"");
    std::unique_ptr<FormButtons> buttons = form(false);
    CheckedIconList& list = buttons->list();
    // Reads the items anew at each call and gives one character a row, so "xx." means the first
    // two are checked.
    const auto checks = [&] {
        std::string marks;
        for (const ButtonItem& item : list.items)
            marks += item.ours ? 'x' : '.';
        return marks;
    };
    // Two checks can come from the registry. The form shows them as they are, and only a toggle
    // brings them down to one.
    EXPECT_EQ(checks(), "xx.");
    // Three items have rows 0 to 2, so -1 and 3 lie just outside.
    for (int row : {-1, 3, 99})
        list.toggle(row);
    EXPECT_EQ(checks(), "xx.");
    list.toggle(2);
    EXPECT_EQ(checks(), "..x");
    // A second toggle unchecks the row and does not bring back the earlier checks, so no button at
    // all is a valid choice.
    list.toggle(2);
    EXPECT_EQ(checks(), "...");
}

TEST_F(Buttons, TheFormOpensOnTheCheckedRowOrElseTheFirstSoKeysActAtOnce) {
    const struct {
        const char* what;
        std::vector<std::u16string> commands; // of A, B, C
        int selected;
    } cases[] = {
        {"none checked", {u"a.exe", u"b.exe", u"c.exe"}, 0},
        {"the third checked", {u"a.exe", u"b.exe", launcher_}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY root = nullptr;
        for (const char16_t* subkey : {u"A", u"B", u"C"})
            RegDeleteKeyW(root, os::reg_split_root(key_of(subkey), root).c_str());
        const char16_t* names[] = {u"A", u"B", u"C"};
        for (std::size_t i = 0; i < c.commands.size(); ++i)
            seed(names[i], names[i], c.commands[i], u"");
        std::unique_ptr<FormButtons> buttons = form(false);
        EXPECT_EQ(buttons->list().current_row(), c.selected);
        // Enter turns the selected row's check over without a move first.
        const bool was = buttons->list().items[std::size_t(c.selected)].ours;
        buttons->list().on_key_down(ui::KEY_ENTER);
        buttons->list().on_key_up(ui::KEY_ENTER);
        for (int row = 0; row < int(c.commands.size()); ++row)
            EXPECT_EQ(buttons->list().items[std::size_t(row)].ours, row == c.selected && !was)
                << row;
    }
    // A Smartphone without hold-key shortcuts has no row to select.
    EXPECT_EQ(form(true)->list().current_row(), -1);
}

TEST_F(Buttons, SmartphoneHoldKeysAreTheirShortcutsAndAnUncheckedOneLosesIt) {
    // The camera's shortcut is written first and would also sort first by name, yet Home is
    // expected in row 0: these buttons keep an order of their own.
    write_hold_key("Long_CAMERA", u"\\Windows\\camera.exe");
    write_hold_key("Long_HOME", launcher_);
    std::vector<ButtonItem> items = enumerate_hardware_buttons(true);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, u"Hold Home");
    EXPECT_TRUE(items[0].ours);
    EXPECT_EQ(items[1].name, u"Hold Camera");
    EXPECT_EQ(items[1].command, u"\\Windows\\camera.exe");
    EXPECT_FALSE(items[1].ours);

    std::unique_ptr<FormButtons> buttons = form(true);
    // Checking the camera unchecks Home. Home had no earlier command saved, so on "Ok" its
    // shortcut is deleted, and the next listing has the camera alone.
    buttons->list().toggle(1);
    buttons->on_command(u"Ok");
    EXPECT_FALSE(std::filesystem::exists(hold_key("Long_HOME")));
    items = enumerate_hardware_buttons(true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].command, launcher_);
    EXPECT_TRUE(items[0].ours);
}

TEST_F(Buttons, ASmartphoneHoldKeyKeepsItsOldCommandForTheRemovalToGiveBack) {
    const std::u16string saved_key = u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh\\HoldKeys";
    write_hold_key("Long_HOME", u"\\Windows\\ctlpnl.exe");
    std::vector<ButtonItem> items = enumerate_hardware_buttons(true);
    ASSERT_EQ(items.size(), 1u);
    // Assigning overwrites the shortcut, which has no room for a second command, so the old one is
    // saved in the registry under the shortcut's name.
    items[0].assign_command(launcher_);
    std::u16string saved;
    ASSERT_TRUE(os::reg_read_string(saved_key, u"Long_HOME", saved));
    EXPECT_EQ(saved, u"\\Windows\\ctlpnl.exe");

    // Taken again by a later run of the program: the old command stays the one kept.
    items = enumerate_hardware_buttons(true);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].ours);
    EXPECT_EQ(items[0].previous_command, u"\\Windows\\ctlpnl.exe");
    // The command replaced now is our own. Saving it would overwrite the user's old command, so
    // the saved value must not change.
    items[0].assign_command(launcher_ + u" again");
    ASSERT_TRUE(os::reg_read_string(saved_key, u"Long_HOME", saved));
    EXPECT_EQ(saved, u"\\Windows\\ctlpnl.exe");

    // Deletes the shortcut and empties the saved value but leaves it in the registry, so the read
    // still succeeds.
    items[0].reset_command();
    EXPECT_FALSE(std::filesystem::exists(hold_key("Long_HOME")));
    ASSERT_TRUE(os::reg_read_string(saved_key, u"Long_HOME", saved));
    EXPECT_EQ(saved, u"") << "nothing left to give back";
}

} // namespace

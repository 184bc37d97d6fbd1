// The main page on the main form of the default skin: its menu, the magic-word check, minimising,
// backup and restore through answered file dialogs, and the help document's name.
#include "app/pages/main_panel.h"
#include "app/program/form_main.h"

#include "tests/app/document/document_fixture.h"

#include "foundation/registry.h"
#include "ui/menus/menu_item.h"

#include "platform/dialog_test_hooks.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Holds one message the page showed. The window handle is dropped, so the tests compare just what
// the user reads.
struct Box {
    std::u16string caption;
    std::u16string text;
};
// Shared by all the tests because the hook that fills it is a free function with no fixture to
// write to. SetUp empties it, so a count taken in a test covers that test's messages alone.
std::vector<Box> boxes;

void keep_box(HWND, const std::u16string& caption, const std::u16string& text) {
    boxes.push_back({caption, text});
}

// Takes the direct children only, in menu order, so one comparison checks presence, absence and
// order together. A submenu needs a call of its own.
std::vector<std::u16string> ids(const ui::MenuItem& item) {
    std::vector<std::u16string> out;
    for (const ui::MenuItem& child : item.children)
        out.push_back(child.id);
    return out;
}

class MainPage : public app_test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The order matters: the form is given a pointer to the document's properties, so the
        // document must exist and the skin must be in those properties before the form is built
        // from them.
        Document& d = make_document();
        ASSERT_TRUE(app_test::load_default_skin(root_, d.properties));
        form_ = std::make_unique<FormMain>(&d.properties);
        boxes.clear();
        ui::set_message_box_call(keep_box);
    }
    void TearDown() override {
        // The form goes first because it was built on the document's properties, which the base
        // class's teardown may take away.
        form_.reset();
        DocumentTest::TearDown();
    }
    MainPanel& page() { return form_->main_page(); }
    Document& document() { return *Document::instance(); }
    void magic_state(bool magic_enable, bool tags_exist) {
        // Both flags are set before the notification, so whoever handles the event reads the new
        // pair and never a mix of old and new.
        document().magic_enable = magic_enable;
        document().tags_exist = tags_exist;
        document().notify(EVENT_MAGIC_STATE);
    }

    std::unique_ptr<FormMain> form_;
};

TEST_F(MainPage, TheMenuOffersBackupOnlyWithTrainedCommands) {
    for (bool trained : {false, true}) {
        // Each round starts from an empty command list and a fresh menu. The first round has no
        // command, so the submenu holds only the restore entry; the second has one, and backup
        // appears in front of it.
        document().commands.clear();
        if (trained)
            document().commands.push_back(Command(TYPE_MAGIC, u"word", u"magic commands/word", 0));
        ui::MenuItem menu(u"Menu", u"");
        ASSERT_TRUE(page().on_menu_popup(menu));
        EXPECT_EQ(ids(menu),
                  (std::vector<std::u16string>{u"Backup_restore", u"Buttons", u"Help", u"Exit"}));
        // Child 1 is "Buttons", so the line is drawn between it and "Help".
        EXPECT_TRUE(menu.children[1].separator_after);
        EXPECT_EQ(menu.children[0].text, u"Backup");
        EXPECT_EQ(ids(menu.children[0]),
                  trained ? (std::vector<std::u16string>{u"Backup_tags", u"Restore_tags"})
                          : (std::vector<std::u16string>{u"Restore_tags"}));
    }
    // A popup under another id must pass through without gaining entries.
    ui::MenuItem other(u"Refresh", u"");
    page().on_menu_popup(other);
    EXPECT_TRUE(other.children.empty());
}

TEST_F(MainPage, TheMagicCheckFollowsTheDocumentAndWritesOnlyAChange) {
    magic_state(false, false);
    EXPECT_FALSE(page().chkMagic.is_enabled());
    EXPECT_FALSE(page().frmMagic.is_enabled());
    EXPECT_FALSE(page().btnRecognize.is_enabled());
    EXPECT_FALSE(page().chkMagic.is_checked());
    EXPECT_EQ(page().frmMagic.text(), u"Magic word is off");
    magic_state(true, true);
    EXPECT_TRUE(page().chkMagic.is_enabled());
    EXPECT_TRUE(page().btnRecognize.is_enabled());
    EXPECT_TRUE(page().frmRecognize.is_enabled());

    // Ticked to what the setting already holds: nothing is written.
    os::reg_write_dword(kSettingsKey, u"UserWantsMagic", 7);
    // The 7 put in the registry is neither of the values a tick would store. The box is clear and
    // the setting is already false, so the 7 must survive the click; a needless write would
    // replace it.
    document().user_wants_magic = false;
    page().chkMagic.set_checked(false);
    page().on_clicked(&page().chkMagic, ui::PenClick{});
    DWORD saved = 0;
    EXPECT_TRUE(os::reg_read_dword(kSettingsKey, u"UserWantsMagic", saved));
    EXPECT_EQ(saved, 7u);
    // Now box and setting differ: the click has to change the document and the registry together,
    // and the stored 7 becomes 1. The test sets the tick itself because on_clicked is called
    // directly, without a pen.
    page().chkMagic.set_checked(true);
    page().on_clicked(&page().chkMagic, ui::PenClick{});
    EXPECT_TRUE(document().user_wants_magic);
    EXPECT_TRUE(os::reg_read_dword(kSettingsKey, u"UserWantsMagic", saved));
    EXPECT_EQ(saved, 1u);
}

TEST_F(MainPage, OkAndAnOkButtonMinimiseTheFormAndExitEndsIt) {
    form_->show(true);
    // This button is made by the test and is not a member of the page, so the page cannot know it
    // by its address.
    ui::ControlButton ok_button(page().container(), u"btnOk", 0);
    const std::function<void()> ways[] = {
        [&] { page().ok_item.on_command(u"Ok"); },
        [&] { page().on_clicked(&ok_button, ui::PenClick{}); },
    };
    for (const auto& way : ways) {
        // Undoes the minimising of the round before. Without it the second way would find the
        // window already iconic and pass without doing anything.
        ShowWindow(form_->window(), SW_RESTORE);
        ASSERT_FALSE(IsIconic(form_->window()));
        way();
        EXPECT_TRUE(IsIconic(form_->window()));
        EXPECT_FALSE(form_->exit_chosen());
    }
    EXPECT_TRUE(page().on_command(u"Exit"));
    EXPECT_TRUE(form_->exit_chosen());
}

TEST_F(MainPage, BackupAndRestoreGoThroughTheDialogsAndTellTheirOutcome) {
    // These two files are what the backup has to carry: the command list and one trained tag.
    app_test::write_host_file(host_path(kCommandsFolder) + "/commands.xml",
                              "<?xml version=\"1.0\"?>\n<Commands></Commands>\n");
    app_test::write_host_file(host_path(kCommandsFolder) + "/word.tag", "tag");
    // Cancelled: nothing happens.
    PlatformTest_AnswerNextFileDialog(nullptr);
    page().on_command(u"Backup_tags");
    PlatformTest_AnswerNextFileDialog(nullptr);
    page().on_command(u"Restore_tags");
    EXPECT_TRUE(boxes.empty());

    // The answer must be set before the command, which opens the dialog and takes it. A bare name
    // is enough: "monday" ends up as \My Documents\monday.vcb.
    PlatformTest_AnswerNextFileDialog(u"monday");
    page().on_command(u"Backup_tags");
    ASSERT_TRUE(std::filesystem::exists(host_path(u"\\My Documents\\monday.vcb")));
    // A saved backup is confirmed with the file it went to.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Backup");
    EXPECT_EQ(boxes[0].text,
              u"The commands were backed up in this file:\n\\My Documents\\monday.vcb");
    boxes.clear();
    // With the tag deleted, its return with the same content can only come from the backup. A
    // restore that succeeds shows no message, unlike a backup.
    std::filesystem::remove(host_path(kCommandsFolder) + "/word.tag");
    PlatformTest_AnswerNextFileDialog(u"monday");
    page().on_command(u"Restore_tags");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app_test::read_host_file(host_path(kCommandsFolder) + "/word.tag"), "tag");

    app_test::write_host_file(host_path(u"\\My Documents\\junk.vcb"), "not a backup");
    PlatformTest_AnswerNextFileDialog(u"junk");
    page().on_command(u"Restore_tags");
    // A folder that is not there.
    PlatformTest_AnswerNextFileDialog(u"\\Nowhere\\tuesday");
    page().on_command(u"Backup_tags");
    // The list was empty after the good restore, so these are the two failures in the order they
    // were caused: the junk file first, then the absent folder.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, u"Restore");
    EXPECT_EQ(boxes[0].text, u"The commands could not be restored from this file.");
    EXPECT_EQ(boxes[1].caption, u"Backup");
    // The fixed sentence with its closing space is 37 characters long; the text after it is left
    // unchecked.
    EXPECT_EQ(boxes[1].text.substr(0, 37), u"The commands could not be backed up. ");
}

TEST(HelpDocumentName, OnlyAPlainDocumentNameOfTheProgramFolderIsOpened) {
    // A name passes with something before the dot and an extension of htm, html or txt in either
    // case. A slash of either kind or a drive colon rejects it even when the extension is good, as
    // in "help\guide.htm" and "c:guide.htm".
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Talkmesh Help.htm", true},
        {u"guide.HTML", true},
        {u"notes.txt", true},
        {u"..\\..\\x.exe", false},
        {u"x.exe", false},
        {u"help\\guide.htm", false},
        {u"\\Windows\\guide.htm", false},
        {u"../guide.htm", false},
        {u"c:guide.htm", false},
        {u"", false},
        {u".htm", false},
        {u"guide", false},
    };
    // The failure message narrows each character to a byte, which works because the names in the
    // table are plain ASCII.
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(is_help_document_name(name), accepted)
            << std::string(name, name + std::char_traits<char16_t>::length(name));
}

} // namespace

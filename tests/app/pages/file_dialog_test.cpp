// The file dialog of the backup and restore commands: the filters it hands over, and the paths
// the platform's dialog gives back (answered through its test hook).
#include "app/pages/file_dialog.h"

#include "tests/support/temp_device_root.h"

#include "platform/dialog_test_hooks.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(FileDialogFilters, DescriptionsInOrderWithTheirPatternsJoinedAndTheSelectedIndex) {
    FileDialog dialog(u"Backup", true);
    dialog.add_filter(u"Voice backups", u"*.vcb");
    dialog.add_filter(u"All files", u"*.*");
    dialog.add_filter(u"Voice backups", u"*.bak");
    dialog.add_filter(u"Zip", u"*.zip");
    EXPECT_EQ(dialog.filter_text(),
              std::u16string(u"All files\0*.*\0Voice backups\0*.vcb;*.bak\0Zip\0*.zip\0", 50));
    struct Case {
        const char16_t* selected;
        DWORD index;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"All files", 1, u""}, {u"Voice backups", 2, u"vcb"},
        {u"Zip", 3, u"zip"},    {u"voice backups", 0, u""}, // no exact match: the first filter
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.selected, c.selected + std::char_traits<char16_t>::length(c.selected)));
        EXPECT_EQ(dialog.filter_index(c.selected), c.index);
        EXPECT_EQ(dialog.default_extension(c.selected), c.extension);
    }
}

TEST(FileDialogShow, GivesTheChosenPathWithTheFilterExtensionOrEmptyOnCancel) {
    test_support::TempDeviceRoot root;
    FileDialog dialog(u"Backup", true);
    dialog.add_filter(u"Voice backups", u"*.vcb");
    PlatformTest_AnswerNextFileDialog(u"monday");
    EXPECT_EQ(dialog.show(nullptr, u"Voice backups"), u"\\My Documents\\monday.vcb");
    PlatformTest_AnswerNextFileDialog(nullptr);
    EXPECT_EQ(dialog.show(nullptr, u"Voice backups"), u"");

    // A backup already there is replaced only after the user said Yes.
    std::ofstream(root.host_path("/My Documents/monday.vcb")) << "older";
    for (int answer : {IDNO, IDYES}) {
        PlatformTest_AnswerNextFileDialog(u"monday");
        PlatformTest_AnswerNextBox(answer);
        EXPECT_EQ(dialog.show(nullptr, u"Voice backups"),
                  answer == IDYES ? u"\\My Documents\\monday.vcb" : u"");
    }
}

} // namespace

// Backup and restore as a person uses them: the trained commands backed up into My Documents from
// the main page's menu, two of them deleted, a copy of the backup cut short; restoring the damaged
// copy says so and changes nothing, the good one brings the commands back and they are recognised.
#include "app/document/document.h"

#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/system/system_fixture.h"

#include "foundation/active.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace system_test {
namespace {

using namespace device_test;
namespace fs = std::filesystem;

class BackupRestoreSystem : public SystemScenario {
protected:
    // The commands folder, file by file.
    std::map<std::string, std::string> commands_folder() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(host(std::string(kFolder) + "commands")))
            files[entry.path().filename().string()] = read_host_file(entry.path().string());
        return files;
    }
    // Menu -> Backup -> the entry at `y` of the submenu, and the file dialog titled `title`
    // answered with `name`.
    void backup_menu(int y, const std::string& title, const std::string& name) {
        act({"key", "soft2"});
        act({"sync"});
        // The tap opens the submenu below the item and chooses nothing in it.
        act({"tap", "150", std::to_string(kMenuBackupY)});
        act({"sync"});
        act({"tap", "150", std::to_string(y)});
        ASSERT_TRUE(wait_for([&] { return titled_in_front(title); })) << title;
        act({"sync"});
        // Into its name row, where the open dialog's focus does not start.
        act({"tap", "145", "248"});
        act({"type", name});
        act({"key", "enter"});
    }
    // Deletes trained commands through a Document, as the commands page does.
    void delete_commands(const std::vector<std::u16string>& names) {
        setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Talkmesh\\system_tests.exe", 1);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        {
            os::CActiveScheduler scheduler(nullptr, u"TegumarClass_Document");
            Document document;
            document.load_commands();
            for (const std::u16string& name : names)
                for (Command& c : document.commands)
                    if (c.name == name) {
                        document.delete_command(c);
                        break;
                    }
        }
        CoUninitialize();
    }
};

TEST_F(BackupRestoreSystem, ADamagedBackupChangesNothingAndTheGoodOneBringsTheCommandsBack) {
    start_device({}, true);
    open_from_start_menu();
    const std::map<std::string, std::string> trained = commands_folder();
    const fs::path good = host("\\My Documents\\good.vcb");
    backup_menu(kBackUpY, "Save Backup As", "good");
    ASSERT_TRUE(wait_for([&] { return fs::exists(good) && fs::file_size(good) > 0; }));
    // A box says where the backup went.
    ASSERT_TRUE(wait_for([] { return titled_in_front("Backup"); })) << "no confirmation";
    act({"key", "enter"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    choose_from_menu(kMenuExitY);
    ASSERT_TRUE(wait_for([] { return !has_window(kMainClass); })) << "Exit did not end it";

    delete_commands({u"Memory settings", u"Calendar"});
    const std::map<std::string, std::string> left = commands_folder();
    ASSERT_EQ(left.size(), trained.size() - 4) << "two commands with their voice files";
    const std::string backup = read_host_file(good.string());
    std::ofstream(host("\\My Documents\\damaged.vcb"), std::ios::binary)
        << backup.substr(0, backup.size() / 2);

    open_from_start_menu();
    backup_menu(kRestoreY, "Talkmesh Restore", "damaged");
    ASSERT_TRUE(wait_for([] { return titled_in_front("Restore"); })) << "no error shown";
    act({"key", "enter"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    EXPECT_EQ(commands_folder(), left);

    backup_menu(kRestoreY, "Talkmesh Restore", "good");
    ASSERT_TRUE(wait_for([&] { return commands_folder() == trained; }));
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    EXPECT_FALSE(titled_in_front("Restore"));

    const std::size_t before = started().size();
    open_page_by_magic_word();
    say(kMemorySettings);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Memory settings "));
    expect_started(before, "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0");
}

} // namespace
} // namespace system_test

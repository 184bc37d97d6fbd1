/*
 * Runs the installer inside the test process against a temporary device root. The fixture builds a
 * cabinet with its manifest, stores it under \My Documents and returns its device path, which the
 * tests pass to install_package; they then look at the host's files, the registry and the result's
 * error or list of files left. Upgrades and removals build on the state of an earlier installation
 * in the same test, so the order of calls matters. The last test uses no fixture and reads the
 * packages of the build instead.
 */
#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/package_install.h"
#include "device/programs/installer/setup_manifest.h"

#include "foundation/registry.h"

#include "platform/file.h"
#include "platform/library.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The program started by the running-program test inherits this environment, including the
// variable set just before the spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using installer::CabinetFile;

// Named after the application in the manifest that package() writes. Its InstallDir value exists
// from installation to removal.
constexpr const char16_t* kAppsKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Sample";
// Written by the setup library and not by the installer's own steps, so its DLL value shows
// whether the hook ran.
constexpr const char16_t* kTodayKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";

// Gives an empty string for a file that is missing, so a check against expected content fails
// without an exception.
std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, since opening a stream for writing creates the file but no
// folder.
void write_host(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Every file under the root, the registry's own files left out.
std::set<std::string> tree(const fs::path& root) {
    // Holds relative paths without contents, so comparing two trees finds files and folders added
    // or removed.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().string().find(".talkmesh") == std::string::npos &&
            e.path().filename().string().find("registry") == std::string::npos)
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

// GoogleTest makes a new fixture object for each test, so every test here starts with its own root
// and the single shortcut "Sample". Changes to shortcuts_ take effect in the packages built
// afterwards.
class PackageInstall : public ::testing::Test {
protected:
    // A package of "Zarni Sample" with the real setup library when `hook` is set.
    std::u16string package(std::vector<CabinetFile> files, bool hook = false,
                           const char* name = "sample.cab") {
        installer::SetupManifest m;
        m.application = "Zarni Sample";
        m.folder = "Zarni\\Sample";
        for (const CabinetFile& f : files)
            m.files.push_back(f.name);
        // The library is appended, which leaves files[0] as the caller's first file, the one the
        // shortcuts point to.
        if (hook) {
            m.setup = "SETUP.dll";
            m.files.push_back("SETUP.dll");
            files.push_back({"SETUP.dll", read_host(TALKMESH_TEST_SETUP_DLL)});
        }
        // Has to run before the manifest is inserted, because files[0] would then be the manifest.
        // The list must not be empty while there are shortcuts.
        for (const std::string& shortcut : shortcuts_)
            m.shortcuts.push_back({shortcut, files[0].name});
        // Comes last because the manifest has to name every other file, and goes to the front,
        // where the packages of the build hold theirs too.
        files.insert(files.begin(), {installer::kManifestName, installer::write_manifest(m)});
        write_host(root_.host_path(std::string("\\My Documents\\") + name),
                   installer::write_cabinet(files));
        // This is the path as the device sees it. A later call with the same name overwrites the
        // earlier package, so upgrades here pass "second.cab".
        return u"\\My Documents\\" + installer::widen(name);
    }

    std::string host(const std::string& handheld) { return root_.host_path(handheld); }

    test_support::TempDeviceRoot root_;
    std::vector<std::string> shortcuts_{"Sample"}; // Start-menu shortcuts of the next package
};

TEST_F(PackageInstall, InstallsUpgradesKeepingTheUsersFilesAndRemoves) {
    const std::u16string first =
        package({{"Sample.exe", "one"}, {"skins\\default\\old.bmp", "BM"}}, true);
    const auto installed = installer::install_package(first, u"\\Program Files");
    ASSERT_TRUE(installed.ok) << installed.error;
    EXPECT_EQ(installed.folder, u"\\Program Files\\Zarni\\Sample");
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\Sample.exe")), "one");
    EXPECT_TRUE(fs::exists(host("\\Program Files\\Zarni\\Sample\\skins\\default\\old.bmp")));
    EXPECT_TRUE(fs::exists(host("\\Windows\\Start Menu\\Programs\\Sample.lnk")));
    std::u16string dir;
    ASSERT_TRUE(os::reg_read_string(kAppsKey, u"InstallDir", dir));
    EXPECT_EQ(dir, u"\\Program Files\\Zarni\\Sample");
    // New files are gathered in this neighbouring folder first. It must be gone once they are in
    // place.
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample.staging")));
    EXPECT_EQ(installer::installed_applications(), std::vector<std::u16string>{u"Zarni Sample"});
    std::u16string today;
    EXPECT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today)) << "the hook ran";

    // What the user trained and set stays through an upgrade.
    write_host(host("\\Program Files\\Zarni\\Sample\\commands.xml"), "<commands/>");
    // A setting the user changed, kept in the registry and not in the application's folder, so the
    // upgrade has to spare both places.
    ASSERT_TRUE(os::reg_write_dword(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", u"Sound", 0));
    // old.bmp is not in this package, so the upgrade must delete it, while commands.xml, which
    // neither package lists, must stay.
    const std::u16string second =
        package({{"Sample.exe", "two"}, {"skins\\default\\new.bmp", "BM"}}, true, "second.cab");
    ASSERT_TRUE(installer::install_package(second, u"\\Program Files").ok);
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\Sample.exe")), "two");
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\commands.xml")), "<commands/>");
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\skins\\default\\old.bmp")));
    // Starts at 1 so that the 0 checked below can only come from the registry.
    DWORD sound = 1;
    EXPECT_TRUE(
        os::reg_read_dword(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", u"Sound", sound));
    EXPECT_EQ(sound, 0u);

    const auto removed = installer::remove_application(u"Zarni Sample");
    ASSERT_TRUE(removed.ok) << removed.error;
    // No file was in use, so there is nothing the removal had to leave behind.
    EXPECT_TRUE(removed.left.empty());
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Sample.exe")));
    // The folder goes once its files are gone. The application's own folder remains because
    // commands.xml is still in it.
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\skins")));
    EXPECT_TRUE(fs::exists(host("\\Program Files\\Zarni\\Sample\\commands.xml")))
        << "what the user made stays";
    EXPECT_FALSE(fs::exists(host("\\Windows\\Start Menu\\Programs\\Sample.lnk")));
    EXPECT_FALSE(os::reg_read_string(kAppsKey, u"InstallDir", dir));
    EXPECT_FALSE(os::reg_read_string(kTodayKey, u"DLL", today)) << "the removal hook ran";
    EXPECT_TRUE(installer::installed_applications().empty());
}

TEST_F(PackageInstall, AnUpgradeRemovesTheShortcutsItsPackageNoLongerHoldsAndKeepsTheOthers) {
    const std::string programs = "\\Windows\\Start Menu\\Programs\\";
    shortcuts_ = {"Sample", "Sample Help"};
    ASSERT_TRUE(
        installer::install_package(package({{"Sample.exe", "one"}}), u"\\Program Files").ok);
    EXPECT_TRUE(fs::exists(host(programs + "Sample.lnk")));
    EXPECT_TRUE(fs::exists(host(programs + "Sample Help.lnk")));
    // Belongs to no package, so neither the upgrade nor the removal may touch it although it lies
    // in the same folder.
    write_host(host(programs + "Other.lnk"), "another program's");

    // "Sample" moves from first to second place, so shortcuts have to be matched by name and not
    // by position. "Sample Help" is dropped and "Sample Tools" is new.
    shortcuts_ = {"Sample Tools", "Sample"};
    ASSERT_TRUE(installer::install_package(package({{"Sample.exe", "two"}}, false, "second.cab"),
                                           u"\\Program Files")
                    .ok);
    EXPECT_TRUE(fs::exists(host(programs + "Sample.lnk")));
    EXPECT_TRUE(fs::exists(host(programs + "Sample Tools.lnk")));
    EXPECT_FALSE(fs::exists(host(programs + "Sample Help.lnk")));
    EXPECT_EQ(read_host(host(programs + "Other.lnk")), "another program's");

    ASSERT_TRUE(installer::remove_application(u"Zarni Sample").ok);
    EXPECT_FALSE(fs::exists(host(programs + "Sample.lnk")));
    EXPECT_FALSE(fs::exists(host(programs + "Sample Tools.lnk")));
    EXPECT_TRUE(fs::exists(host(programs + "Other.lnk")));
}

TEST_F(PackageInstall, BadPackagesAreRefusedWithNothingChanged) {
    const std::string good = installer::write_cabinet(
        {{installer::kManifestName, "Application=Zarni Sample\nFolder=Zarni\\Sample\nFile=a\n"},
         {"a", "x"}});
    std::string damaged = good;
    // The last byte is the content of file a: 'x' is 0x78 and becomes 0x79, 'y'. Lengths and
    // offsets still agree, so the content check has to notice.
    damaged[damaged.size() - 1] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cases fail at different stages: reading the cabinet, reading the manifest, matching it
    // with the files held, and writing to the staging folder. The later the stage, the more there
    // is to undo.
    const Case cases[] = {
        {"damaged", damaged},
        {"outside its folder",
         installer::write_cabinet(
             {{installer::kManifestName, "Application=X\nFolder=X\nFile=..\\..\\Windows\\x\n"},
              {"..\\..\\Windows\\x", "x"}})},
        {"without its files",
         installer::write_cabinet(
             {{installer::kManifestName, "Application=X\nFolder=X\nFile=a\nFile=b\n"},
              {"a", "x"}})},
        {"without a manifest", installer::write_cabinet({{"a", "x"}})},
        // Staging makes "\Program Files\Zarni", then cannot write "a\b" where "a" is a file.
        {"a file and a folder of one name",
         installer::write_cabinet(
             {{installer::kManifestName, "Application=X\nFolder=Zarni\\X\nFile=a\nFile=a\\b\n"},
              {"a", "x"},
              {"a\\b", "y"}})},
        {"one file twice in another case",
         installer::write_cabinet(
             {{installer::kManifestName, "Application=X\nFolder=X\nFile=a.txt\nFile=A.TXT\n"},
              {"a.txt", "x"},
              {"A.TXT", "y"}})},
        {"a folder the installer stages in",
         installer::write_cabinet(
             {{installer::kManifestName, "Application=X\nFolder=Zarni\\Sample.staging\nFile=a\n"},
              {"a", "x"}})},
    };
    // The root's own folders are made at its first use.
    installer::install_package(u"\\My Documents\\none.cab", u"\\Program Files");
    // Made beforehand so that its creation does not count as a change in the comparison below.
    fs::create_directories(host("\\Windows\\AppMgr"));
    for (const Case& c : cases) {
        // Written before the tree is taken, so the package itself is in both trees.
        write_host(host("\\My Documents\\bad.cab"), c.bytes);
        const auto before = tree(root_.path());
        const auto result =
            installer::install_package(u"\\My Documents\\bad.cab", u"\\Program Files");
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
        EXPECT_EQ(tree(root_.path()), before) << c.what;
    }
    // tree() leaves the registry out, so this separately checks that no refused package registered
    // an application X.
    std::u16string dir;
    EXPECT_FALSE(os::reg_read_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\X", u"InstallDir", dir));
}

TEST_F(PackageInstall, AStorageCardInstallLeavesThePlugInsInTheFixedFolder) {
    // The card's folder has to exist before a package can be installed on it.
    fs::create_directories(host("\\Storage Card"));
    const auto result = installer::install_package(package({{"Sample.exe", "one"}}, true),
                                                   u"\\Storage Card\\Program Files");
    ASSERT_TRUE(result.ok) << result.error;
    std::u16string dir;
    ASSERT_TRUE(os::reg_read_string(kAppsKey, u"InstallDir", dir));
    EXPECT_EQ(dir, u"\\Storage Card\\Program Files\\Zarni\\Sample");
    std::u16string today;
    ASSERT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today));
    // The application is on the card, but the setup library registers the plug-in under the main
    // \Program Files, in its own fixed folder and not in that of the sample.
    EXPECT_EQ(today, u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
}

TEST_F(PackageInstall, ALibraryInUseBlocksAnUpgradeAndIsLeftAndNamedAtRemoval) {
    // Plugin.dll gets the bytes of a real library, since LoadLibraryW could not load placeholder
    // text.
    const std::string library = read_host(TALKMESH_TEST_SETUP_DLL);
    ASSERT_TRUE(
        installer::install_package(package({{"Sample.exe", "one"}, {"Plugin.dll", library}}, true),
                                   u"\\Program Files")
            .ok);
    // Stays loaded through both the upgrade and the removal; this is what makes the file count as
    // in use.
    HMODULE loaded = LoadLibraryW(u"\\Program Files\\Zarni\\Sample\\Plugin.dll");
    ASSERT_NE(loaded, nullptr);
    // An upgrade cannot replace it: nothing changes, and what its setup hook took away before
    // the files were tried is back.
    const auto upgrade = installer::install_package(
        package({{"Sample.exe", "two"}, {"Plugin.dll", library}}, true, "second.cab"),
        u"\\Program Files", std::chrono::milliseconds(300));
    EXPECT_FALSE(upgrade.ok);
    EXPECT_NE(upgrade.error.find("in use"), std::string::npos) << upgrade.error;
    // Sample.exe could have been replaced, but one blocked file holds back the whole upgrade.
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\Sample.exe")), "one");
    std::u16string today;
    EXPECT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today)) << "the Today item is registered";
    const auto removed =
        installer::remove_application(u"Zarni Sample", std::chrono::milliseconds(300));
    // Must come after the removal, which would otherwise find the library free and delete it.
    FreeLibrary(loaded);
    // A file left in use does not make the removal fail; it is reported in `left` instead.
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.left,
              std::vector<std::u16string>{u"\\Program Files\\Zarni\\Sample\\Plugin.dll"});
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Sample.exe")));
    EXPECT_TRUE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Plugin.dll")));
}

// The handheld's names ignore case: an upgrade that only changes a name's case keeps the file.
TEST_F(PackageInstall, AnUpgradeThatChangesANamesCaseKeepsTheNewFile) {
    ASSERT_TRUE(installer::install_package(
                    package({{"Sample.exe", "one"}, {"Help.htm", "old help"}}), u"\\Program Files")
                    .ok);
    // To a comparison that minds case, Help.htm is a file the new version no longer has. Deleting
    // it after help.htm was written would take away the new file on a device where both are one
    // name.
    const auto upgrade = installer::install_package(
        package({{"Sample.exe", "two"}, {"help.htm", "new help"}}, false, "second.cab"),
        u"\\Program Files");
    ASSERT_TRUE(upgrade.ok) << upgrade.error;
    // Opened through the platform's call with a third spelling, because the host's file system may
    // tell the cases apart where the device does not.
    HANDLE file = CreateFileW(u"\\Program Files\\Zarni\\Sample\\HELP.HTM", GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the new file is there";
    char text[16] = {};
    DWORD read = 0;
    // Reads at most 15 bytes into the zeroed buffer, so the text stays terminated for the
    // comparison.
    EXPECT_TRUE(ReadFile(file, text, sizeof text - 1, &read, nullptr));
    CloseHandle(file);
    EXPECT_STREQ(text, "new help");
    ASSERT_TRUE(installer::remove_application(u"Zarni Sample").ok);
    // Nothing of the user's is in the folder, so it goes too. A file left under the old spelling
    // would have kept it.
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample")));
}

// Only one installer works at a time; the other waits, then is refused with nothing changed.
TEST_F(PackageInstall, ASecondInstallerWaitsForTheFirstThenIsRefused) {
    const std::u16string sample = package({{"Sample.exe", "one"}});
    // OPEN_ALWAYS creates a missing file but not a missing folder.
    fs::create_directories(host("\\Windows\\AppMgr"));
    // A share mode of 0 makes other opens of the lock file fail while this handle is open, just as
    // if another installer were at work.
    HANDLE other = CreateFileW(u"\\Windows\\AppMgr\\installer.lock", GENERIC_READ | GENERIC_WRITE,
                               0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const auto refused =
        installer::install_package(sample, u"\\Program Files", std::chrono::milliseconds(300));
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("another installation"), std::string::npos) << refused.error;
    // Not even the parent of the staging folder may appear, so the lock has to be taken before any
    // file is written.
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni")));
    // Removal waits for the same lock as installation does.
    EXPECT_FALSE(installer::remove_application(u"Zarni Sample", std::chrono::milliseconds(300)).ok);
    // Closing the handle leaves the lock file on disk. It is the open handle that blocks, not the
    // file's presence, so the next installation succeeds.
    CloseHandle(other);
    EXPECT_TRUE(installer::install_package(sample, u"\\Program Files").ok);
}

// A folder link in the staging folder may lead anywhere: clearing the folder leaves it be.
TEST_F(PackageInstall, ClearingTheStagingFolderNeverFollowsAFolderLink) {
    write_host(host("\\My Documents\\kept\\precious.txt"), "mine");
    // The name is the application's folder plus ".staging", as if an earlier installation had left
    // it, so the next one has to clear it.
    fs::create_directories(host("\\Program Files\\Zarni\\Sample.staging"));
    fs::create_directory_symlink(host("\\My Documents\\kept"),
                                 host("\\Program Files\\Zarni\\Sample.staging\\link"));
    ASSERT_TRUE(
        installer::install_package(package({{"Sample.exe", "one"}}), u"\\Program Files").ok);
    EXPECT_EQ(read_host(host("\\My Documents\\kept\\precious.txt")), "mine");
}

// A record edited or damaged never makes a removal delete outside the application's folder.
TEST_F(PackageInstall, AnEditedRecordDeletesNothingOutsideTheApplicationsFolder) {
    const std::string outside[] = {"\\Windows\\important.txt", "\\My Documents\\doc.txt",
                                   "\\Program Files\\Other\\x.exe", "\\Windows\\x.lnk"};
    // The first record has a valid root and folder but entries that lead out: by absolute path, by
    // "..", and through SampleX, which a plain prefix test would take for Sample. Two steps up
    // from there reach \Program Files, so that entry means \Program Files\Other\x.exe. The other
    // records have a wrong or missing root, a folder with "..", or an unreadable start.
    const char* records[] = {
        ("Root=\\Program Files\nFolder=\\Program Files\\Zarni\\Sample\n"
         "File=\\Windows\\important.txt\n"
         "File=\\Program Files\\Zarni\\Sample\\..\\..\\..\\My Documents\\doc.txt\n"
         "File=\\Program Files\\Zarni\\SampleX\\..\\..\\Other\\x.exe\n"
         "Shortcut=\\Windows\\x.lnk\n"
         "Shortcut=\\Windows\\Start Menu\\Programs\\..\\..\\important.txt\n"
         "File=\\Program Files\\Zarni\\Sample\\Sample.exe\n"),
        "Root=\\Windows\nFolder=\\Windows\nFile=\\Windows\\important.txt\n",
        "Root=\\\nFolder=\\My Documents\nFile=\\My Documents\\doc.txt\n",
        "Folder=\\Program Files\nFile=\\Program Files\\Other\\x.exe\n",
        ("Root=\\Program Files\nFolder=\\Program Files\\..\\Windows\n"
         "File=\\Program Files\\..\\Windows\\important.txt\n"),
        "\xFF\xFE garbage\nFile=\\Windows\\important.txt\n",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        // Each round installs again because the previous one removed the application. The
        // installation writes a good record, which is then replaced by the edited one.
        ASSERT_TRUE(
            installer::install_package(package({{"Sample.exe", "one"}}), u"\\Program Files").ok);
        for (const std::string& file : outside)
            write_host(host(file), "not the application's");
        write_host(host("\\Windows\\AppMgr\\Zarni Sample.txt"), record);
        // Success is expected even when the record cannot be used.
        EXPECT_TRUE(installer::remove_application(u"Zarni Sample").ok);
        for (const std::string& file : outside)
            EXPECT_TRUE(fs::exists(host(file))) << file;
        // A bad record must not keep the application listed for good.
        EXPECT_TRUE(installer::installed_applications().empty());
    }
}

// A running program's file is in use, as a loaded library's is: an upgrade is refused, and a
// removal waits, then leaves it and names it.
TEST_F(PackageInstall, ARunningProgramsFileIsInUse) {
    ASSERT_TRUE(installer::install_package(package({{"Sample.exe", "one"}, {"a.txt", "a"}}),
                                           u"\\Program Files")
                    .ok);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, so the test can wait for its first
    // words.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The program started is the test's own binary, and this path makes it count as the installed
    // Sample.exe. It is unset after the spawn so that it does not stay in force for the installer
    // in this process.
    setenv("TALKMESH_MODULE_PATH", "\\Program Files\\Zarni\\Sample\\Sample.exe", 1);
    char* argv[] = {const_cast<char*>(TALKMESH_TEST_RUNNING_PROGRAM_BIN), nullptr};
    pid_t running = -1;
    ASSERT_EQ(posix_spawn(&running, argv[0], &actions, nullptr, argv, environ), 0);
    unsetenv("TALKMESH_MODULE_PATH");
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open here, the read below would wait forever if the child ended without
    // a word.
    close(out[1]);
    char said[8] = {};
    // Blocks until the child has written, so the upgrade is not tried before the program runs.
    // Seven bytes leave the last one of `said` as the terminator.
    EXPECT_EQ(read(out[0], said, 7), 7);
    EXPECT_STREQ(said, "running");

    const auto upgrade = installer::install_package(
        package({{"Sample.exe", "two"}, {"a.txt", "b"}}, false, "second.cab"), u"\\Program Files",
        std::chrono::milliseconds(300));
    EXPECT_FALSE(upgrade.ok);
    EXPECT_NE(upgrade.error.find("Sample.exe is in use"), std::string::npos) << upgrade.error;
    // a.txt was free to be replaced, yet it keeps its old content because the upgrade is refused
    // as a whole.
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\a.txt")), "a");
    const auto removed =
        installer::remove_application(u"Zarni Sample", std::chrono::milliseconds(300));
    // Only after the removal, since the program has to be running for its file to be in use.
    // waitpid then collects the ended child.
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    close(out[0]);
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.left,
              std::vector<std::u16string>{u"\\Program Files\\Zarni\\Sample\\Sample.exe"});
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\a.txt")));
    EXPECT_TRUE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Sample.exe")));
}

// The build's packages hold exactly the files their manifests list.
TEST(BuildPackages, HoldExactlyTheirManifestsFiles) {
    int packages = 0;
    for (const auto& entry : fs::directory_iterator(TALKMESH_TEST_PACKAGES)) {
        if (entry.path().extension() != ".CAB")
            continue;
        ++packages;
        std::vector<CabinetFile> files;
        std::string error;
        ASSERT_TRUE(installer::read_cabinet(read_host(entry.path()), files, error)) << error;
        // Stops here on an empty package, before files[0] is read.
        ASSERT_FALSE(files.empty());
        ASSERT_EQ(files[0].name, installer::kManifestName);
        installer::SetupManifest m;
        ASSERT_TRUE(installer::read_manifest(files[0].data, m, error)) << error;
        std::vector<std::string> held;
        // Starts at 1 to skip the manifest, which does not list itself.
        for (std::size_t i = 1; i < files.size(); ++i)
            held.push_back(files[i].name);
        // Compares the order as well as the names, so the files must be packed in the order the
        // manifest lists them.
        EXPECT_EQ(held, m.files) << entry.path();
        if (m.application == "Zarni Talkmesh") {
            for (const char* needed :
                 {"Talkmesh.exe", "SETUP.dll", "English.lng", "skins\\default\\default.skin",
                  "skins\\default\\start.wav", "skins\\Today Default\\Today Default.skin"})
                EXPECT_NE(std::find(held.begin(), held.end(), needed), held.end()) << needed;
            EXPECT_EQ(m.setup, "SETUP.dll");
            EXPECT_EQ(m.folder, "Zarni\\Talkmesh");
        }
    }
    // Without this, a folder holding no packages would pass with nothing checked.
    EXPECT_GE(packages, 1);
}

} // namespace

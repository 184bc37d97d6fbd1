#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/package_install.h"
#include "device/programs/installer/setup_manifest.h"

#include "foundation/registry.h"

#include "platform/library.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;
using installer::CabinetFile;

constexpr const char16_t* kAppsKey = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\Zarni Sample";
constexpr const char16_t* kTodayKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";

std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_host(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Every file under the root, the registry's own files left out.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().string().find(".talkmesh") == std::string::npos &&
            e.path().filename().string().find("registry") == std::string::npos)
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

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
        if (hook) {
            m.setup = "SETUP.dll";
            m.files.push_back("SETUP.dll");
            files.push_back({"SETUP.dll", read_host(TALKMESH_TEST_SETUP_DLL)});
        }
        for (const std::string& shortcut : shortcuts_)
            m.shortcuts.push_back({shortcut, files[0].name});
        files.insert(files.begin(), {installer::kManifestName, installer::write_manifest(m)});
        write_host(root_.host_path(std::string("\\My Documents\\") + name),
                   installer::write_cabinet(files));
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
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample.staging")));
    EXPECT_EQ(installer::installed_applications(), std::vector<std::u16string>{u"Zarni Sample"});
    std::u16string today;
    EXPECT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today)) << "the hook ran";

    // What the user trained and set stays through an upgrade.
    write_host(host("\\Program Files\\Zarni\\Sample\\commands.xml"), "<commands/>");
    ASSERT_TRUE(os::reg_write_dword(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", u"Sound", 0));
    const std::u16string second =
        package({{"Sample.exe", "two"}, {"skins\\default\\new.bmp", "BM"}}, true, "second.cab");
    ASSERT_TRUE(installer::install_package(second, u"\\Program Files").ok);
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\Sample.exe")), "two");
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\commands.xml")), "<commands/>");
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\skins\\default\\old.bmp")));
    DWORD sound = 1;
    EXPECT_TRUE(
        os::reg_read_dword(u"HKEY_LOCAL_MACHINE\\Software\\Zarni\\Talkmesh", u"Sound", sound));
    EXPECT_EQ(sound, 0u);

    const auto removed = installer::remove_application(u"Zarni Sample");
    ASSERT_TRUE(removed.ok) << removed.error;
    EXPECT_TRUE(removed.left.empty());
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Sample.exe")));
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
    write_host(host(programs + "Other.lnk"), "another program's");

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
    damaged[damaged.size() - 1] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
    };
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
    };
    // The root's own folders are made at its first use.
    installer::install_package(u"\\My Documents\\none.cab", u"\\Program Files");
    for (const Case& c : cases) {
        write_host(host("\\My Documents\\bad.cab"), c.bytes);
        const auto before = tree(root_.path());
        const auto result =
            installer::install_package(u"\\My Documents\\bad.cab", u"\\Program Files");
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
        EXPECT_EQ(tree(root_.path()), before) << c.what;
    }
    std::u16string dir;
    EXPECT_FALSE(os::reg_read_string(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Apps\\X", u"InstallDir", dir));
}

TEST_F(PackageInstall, AStorageCardInstallLeavesThePlugInsInTheFixedFolder) {
    fs::create_directories(host("\\Storage Card"));
    const auto result = installer::install_package(package({{"Sample.exe", "one"}}, true),
                                                   u"\\Storage Card\\Program Files");
    ASSERT_TRUE(result.ok) << result.error;
    std::u16string dir;
    ASSERT_TRUE(os::reg_read_string(kAppsKey, u"InstallDir", dir));
    EXPECT_EQ(dir, u"\\Storage Card\\Program Files\\Zarni\\Sample");
    std::u16string today;
    ASSERT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today));
    EXPECT_EQ(today, u"\\Program Files\\Zarni\\Talkmesh\\TalkmeshToday.dll");
}

TEST_F(PackageInstall, ALibraryInUseBlocksAnUpgradeAndIsLeftAndNamedAtRemoval) {
    const std::string library = read_host(TALKMESH_TEST_SETUP_DLL);
    ASSERT_TRUE(
        installer::install_package(package({{"Sample.exe", "one"}, {"Plugin.dll", library}}, true),
                                   u"\\Program Files")
            .ok);
    HMODULE loaded = LoadLibraryW(u"\\Program Files\\Zarni\\Sample\\Plugin.dll");
    ASSERT_NE(loaded, nullptr);
    // An upgrade cannot replace it: nothing changes, and what its setup hook took away before
    // the files were tried is back.
    const auto upgrade = installer::install_package(
        package({{"Sample.exe", "two"}, {"Plugin.dll", library}}, true, "second.cab"),
        u"\\Program Files", std::chrono::milliseconds(300));
    EXPECT_FALSE(upgrade.ok);
    EXPECT_NE(upgrade.error.find("in use"), std::string::npos) << upgrade.error;
    EXPECT_EQ(read_host(host("\\Program Files\\Zarni\\Sample\\Sample.exe")), "one");
    std::u16string today;
    EXPECT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today)) << "the Today item is registered";
    const auto removed =
        installer::remove_application(u"Zarni Sample", std::chrono::milliseconds(300));
    FreeLibrary(loaded);
    EXPECT_TRUE(removed.ok);
    EXPECT_EQ(removed.left,
              std::vector<std::u16string>{u"\\Program Files\\Zarni\\Sample\\Plugin.dll"});
    EXPECT_FALSE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Sample.exe")));
    EXPECT_TRUE(fs::exists(host("\\Program Files\\Zarni\\Sample\\Plugin.dll")));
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
        ASSERT_FALSE(files.empty());
        ASSERT_EQ(files[0].name, installer::kManifestName);
        installer::SetupManifest m;
        ASSERT_TRUE(installer::read_manifest(files[0].data, m, error)) << error;
        std::vector<std::string> held;
        for (std::size_t i = 1; i < files.size(); ++i)
            held.push_back(files[i].name);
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
    EXPECT_GE(packages, 1);
}

} // namespace

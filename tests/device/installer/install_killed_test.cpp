// An installation killed at any moment, then the next start of the installer: the application's
// folder holds exactly the earlier version or exactly the new one, its record says so, the
// Today item is registered and the person's trained commands are kept.
#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/package_install.h"
#include "device/programs/installer/setup_manifest.h"

#include "foundation/registry.h"

#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// start() hands this to posix_spawn, so the installer sees the variables the test sets with
// setenv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr const char16_t* kTodayKey =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Today\\Items\\Talkmesh";

// A missing file reads as an empty string, so it shows up as a failed comparison and not as an
// exception.
std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_host(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns.
    std::ofstream(path, std::ios::binary) << data;
}

// A version's files: most names in both versions, a few only in one; every byte says which.
Files version_files(const std::string& version, int dropped_from, int added_from) {
    Files files;
    // Five names from dropped_from on are left out: version 1 has no file100 to file104, version 2
    // no file10 to file14. With the five extras, each version has 150 files.
    for (int i = 0; i < 150; ++i) {
        if (i >= dropped_from && i < dropped_from + 5)
            continue;
        const std::string folder = i % 3 == 0 ? "skins\\default\\" : i % 3 == 1 ? "help\\" : "";
        // For i = 4 this is help\file4.bin, holding the version and then 3004 times 'e'. A shared
        // name has the same size in both versions, so only its content tells them apart.
        files[folder + "file" + std::to_string(i) + ".bin"] =
            version + std::string(3000 + std::size_t(i), char('a' + i % 26));
    }
    for (int i = added_from; i < added_from + 5; ++i)
        files["extra" + std::to_string(i) + ".bin"] = version + std::string(2000, 'x');
    return files;
}

std::string package_bytes(const Files& files) {
    installer::SetupManifest m;
    m.application = "Zarni Sample";
    m.folder = "Zarni\\Sample";
    m.setup = "SETUP.dll";
    // The manifest goes first but has to list the other files, so its place is held with empty
    // data and filled once the names are known.
    std::vector<installer::CabinetFile> cab = {{installer::kManifestName, ""}};
    for (const auto& [name, data] : files) {
        m.files.push_back(name);
        cab.push_back({name, data});
    }
    m.files.push_back("SETUP.dll");
    cab.push_back({"SETUP.dll", read_host(TALKMESH_TEST_SETUP_DLL)});
    m.shortcuts = {{"Sample", files.begin()->first}};
    cab[0].data = installer::write_manifest(m);
    return installer::write_cabinet(cab);
}

// The installed files of the application's folder, the user's own left out.
Files installed(const fs::path& folder) {
    Files files;
    if (!fs::exists(folder))
        return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        // The host separates with '/', while the names of version_files use '\'. They must agree
        // for the maps to compare equal.
        std::string name = fs::relative(e.path(), folder).string();
        for (char& c : name)
            if (c == '/')
                c = '\\';
        // SETUP.dll is in both packages but not in version_files, so counting it would make the
        // comparison with either version fail.
        if (name != "commands.xml" && name != "SETUP.dll")
            files[name] = read_host(e.path());
    }
    return files;
}

pid_t start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

TEST(InstallKilled, AKillAtAnyMomentIsFinishedOrUndoneAtTheNextStart) {
    test_support::TempDeviceRoot root;
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    const Files versions[] = {version_files("v1", 100, 200), version_files("v2", 10, 300)};
    write_host(root.host_path("\\My Documents\\v1.cab"), package_bytes(versions[0]));
    write_host(root.host_path("\\My Documents\\v2.cab"), package_bytes(versions[1]));
    const fs::path folder = root.host_path("\\Program Files\\Zarni\\Sample");
    // Runs to its end in this process, so the first kill already has an earlier version to fall
    // back to.
    ASSERT_TRUE(installer::install_package(u"\\My Documents\\v1.cab", u"\\Program Files").ok);
    write_host(folder / "commands.xml", "<Commands/>");

    std::mt19937 random(20261218);
    int current = 0, kills = 0, cut = 0, finished[2] = {0, 0};
    for (; kills < 30; ++kills) {
        const int next = 1 - current;
        // The path and /noui travel as one argument. The quotes show where the path ends, since it
        // contains a space.
        const pid_t installer =
            start({TALKMESH_TEST_INSTALLER_BIN,
                   "\"\\My Documents\\v" + std::to_string(next + 1) + ".cab\" /noui"});
        ASSERT_GT(installer, 0);
        // The delay is below 1.5 seconds, so the kill may come before, during or after the work.
        // An installer that has already ended keeps its process number until waitpid, so the
        // signal cannot reach another process.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1500000));
        kill(installer, SIGKILL);
        int status = 0;
        waitpid(installer, &status, 0);
        // Has to be looked at before finish_interrupted_installs, after which this file must be
        // gone.
        cut += fs::exists(root.host_path("\\Windows\\AppMgr\\Zarni Sample.installing"));

        std::string error;
        ASSERT_TRUE(installer::finish_interrupted_installs(error)) << error;
        const Files now = installed(folder);
        // Compares the names and contents of the whole folder, so a single file from the other
        // version fails it.
        ASSERT_TRUE(now == versions[0] || now == versions[1])
            << "kill " << kills << ": " << now.size() << " files";
        current = now == versions[0] ? 0 : 1;
        ++finished[current];
        // The record lists what is there.
        const std::string record = read_host(root.host_path("\\Windows\\AppMgr\\Zarni Sample.txt"));
        // The folder in front and the line end behind make the match exact: a name in the folder
        // itself cannot be found in an entry under help\.
        for (const auto& [name, data] : versions[current])
            EXPECT_NE(record.find("Zarni\\Sample\\" + name + "\n"), std::string::npos) << name;
        // Names that both versions hold are skipped, since the record rightly lists them.
        for (const auto& [name, data] : versions[1 - current])
            if (!versions[current].count(name))
                EXPECT_EQ(record.find("Zarni\\Sample\\" + name + "\n"), std::string::npos) << name;
        std::u16string today;
        EXPECT_TRUE(os::reg_read_string(kTodayKey, u"DLL", today)) << "kill " << kills;
        EXPECT_EQ(read_host(folder / "commands.xml"), "<Commands/>");
        EXPECT_FALSE(fs::exists(root.host_path("\\Program Files\\Zarni\\Sample.staging")));
        EXPECT_FALSE(fs::exists(root.host_path("\\Windows\\AppMgr\\Zarni Sample.installing")));
    }
    std::printf("%d kills, %d in the middle of an installation: %d left version 1, %d version 2\n",
                kills, cut, finished[0], finished[1]);
}

} // namespace

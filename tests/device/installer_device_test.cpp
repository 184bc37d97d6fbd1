// The installer and the Remove Programs page as a user meets them: a package the shell opens,
// installed from the installer's page, then removed from the control panel, all by keys.
#include "tests/device/shell_device_fixture.h"
#include "tests/device/started_programs.h"

#include "device/programs/installer/cabinet.h"
#include "device/programs/installer/setup_manifest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace device_test {
namespace {

namespace fs = std::filesystem;

// Polls until done() is true. The condition is asked before the clock, so one that already holds
// returns without a sleep, and one that turns true during a slow last question still counts.
template <class Done>
bool eventually(Done done) {
    // A deadline of its own, well inside the test's time-out, however long each question takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The first window listed as foreground decides, by both class and title. With none in front the
// answer is false, so a poll simply asks again.
bool in_front(const std::string& class_name, const std::string& title) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name && w.title == title;
    return false;
}

class InstallerDevice : public ShellDeviceTest {
protected:
    void TearDown() override {
        end_started_programs();
        ShellDeviceTest::TearDown();
    }

    void put_package(const std::string& bytes) {
        fs::create_directories(root_.host_path("\\My Documents"));
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a later command opens the package.
        std::ofstream(root_.host_path("\\My Documents\\sample.cab"), std::ios::binary) << bytes;
    }

    // A failed ASSERT here returns from press() alone: the test is marked failed but carries on
    // with its next line.
    void press(const char* key) { ASSERT_EQ(devicectl({"key", key}).exit_code, 0); }
};

TEST_F(InstallerDevice, APackageIsInstalledFromItsPageAndRemovedFromRemovePrograms) {
    start("PocketPC", "240x320");
    put_package(installer::write_cabinet(
        {{installer::kManifestName,
          "Application=Zarni Sample\nFolder=Zarni\\Sample\nFile=Sample.txt\n"
          "Shortcut=Sample|Sample.txt\n"},
         {"Sample.txt", "hello"}}));
    // The manifest's "Folder=Zarni\Sample" is expected under \Program Files, and its
    // "Shortcut=Sample|Sample.txt" as Sample.lnk in the Programs menu.
    const std::string file = root_.host_path("\\Program Files\\Zarni\\Sample\\Sample.txt");
    const std::string shortcut = root_.host_path("\\Windows\\Start Menu\\Programs\\Sample.lnk");

    ASSERT_EQ(devicectl({"run", "\\My Documents\\sample.cab"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Installation"); }));
    EXPECT_FALSE(fs::exists(file)) << "nothing is installed before the user says so";
    press("enter");
    // Waiting for the box first gives the installer time to write, as the two files below are
    // looked for once, without polling.
    ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Installation"); }));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(shortcut));
    press("enter");

    ASSERT_EQ(devicectl({"run", "\\Windows\\ctlpnl.exe", "Remove Programs"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("TalkmeshStandIn", "Settings"); }));
    press("down");
    press("enter");
    ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Remove Programs"); }));
    EXPECT_TRUE(fs::exists(file)) << "nothing is removed before the user says yes";
    press("enter");
    // The files go before the shortcuts: wait for both.
    EXPECT_TRUE(eventually([&] { return !fs::exists(file) && !fs::exists(shortcut); }));
    // Asked again one by one, so that a time-out above shows which of the two was left behind.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(shortcut));
}

TEST_F(InstallerDevice, ADamagedPackageIsRefusedInABoxBeforeAnyPage) {
    start("PocketPC", "240x320");
    // The text starts with a cabinet's signature, MSCF, but what follows is no valid header, so a
    // check of the first four bytes alone would let it through.
    put_package("MSCF and nothing more");
    ASSERT_EQ(devicectl({"run", "\\My Documents\\sample.cab"}).exit_code, 0);
    ASSERT_TRUE(eventually([] { return in_front("MessageBox", "Installation"); }));
    EXPECT_FALSE(fs::exists(root_.host_path("\\Program Files\\Zarni")));
}

} // namespace
} // namespace device_test

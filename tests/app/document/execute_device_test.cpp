// Commands carried out against a device, seen in its records: calls placed on its line, the
// display's power, the screen's orientation, the programs started with their command lines, the
// Desktop brought forward and the task in front closed or minimised.
#include "app/document/document.h"

#include "tests/app/document/document_fixture.h"
#include "tests/device/device_fixture.h"
#include "tests/device/started_programs.h"

#include "foundation/file_info.h"
#include "ui/forms/form.h"

#include "platform/dialog_test_hooks.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using app_test::write_host_file;
using device_test::Child;
using device_test::devicectl;
using device_test::end_started_programs;
using device_test::started;
using device_test::Started;

// One row of the `devicectl windows` listing. The pid stays text, so it compares directly with the
// pid that `started()` reports.
struct ListedWindow {
    std::string pid;
    bool foreground = false;
    std::string class_name;
};

// Each call runs devicectl again, so the list is a snapshot that can be out of date by the next
// line. The columns are read by position and split at blanks: handle, pid, visible, foreground,
// class. A change in that order has to be followed here.
std::vector<ListedWindow> windows() {
    std::vector<ListedWindow> list;
    std::istringstream lines(devicectl({"windows"}).out);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string hwnd, visible, foreground;
        ListedWindow w;
        words >> hwnd >> w.pid >> visible >> foreground >> w.class_name;
        w.foreground = foreground == "yes";
        list.push_back(w);
    }
    return list;
}

// The device's windows once `done` holds for them, or as they are after the guard time.
template <class Done>
std::vector<ListedWindow> windows_once(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The first list is taken before the loop, so a condition that already holds returns without
    // sleeping.
    std::vector<ListedWindow> list = windows();
    while (!done(list) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        list = windows();
    }
    // A timeout is not reported: the caller gets the last list either way and has to test its
    // condition again on the result, as the shell tests do by wrapping this call in `in_front` or
    // `has_window_of`.
    return list;
}

// The first row marked as foreground decides; with no such row the answer is false for every class
// name.
bool in_front(const std::vector<ListedWindow>& list, const std::string& class_name) {
    for (const ListedWindow& w : list)
        if (w.foreground)
            return w.class_name == class_name;
    return false;
}

bool has_window_of(const std::vector<ListedWindow>& list, const std::string& pid) {
    for (const ListedWindow& w : list)
        if (w.pid == pid)
            return true;
    return false;
}

// The application's command carried out by a Document of another process, which meets the
// device's windows (this process keeps its own); the `lines` it said.
std::vector<std::string> execute_elsewhere(const std::string& link,
                                           const std::string& front_class = "",
                                           std::size_t lines = 1) {
    std::vector<std::string> argv = {TALKMESH_TEST_APP_HELPER_BIN, "execute", link};
    if (!front_class.empty())
        argv.push_back(front_class);
    // Counted before the helper runs, so the number separates programs started by earlier steps,
    // such as the control panel of the shell test, from those the helper starts.
    const std::size_t before = started().size();
    Child helper(argv);
    std::vector<std::string> said;
    // Reading stops at the wanted number of lines or when the helper has no more to give. In the
    // second case the shorter list fails the caller's comparison.
    while (said.size() < lines)
        if (std::optional<std::string> line = helper.read_line())
            said.push_back(*line);
        else
            break;
    // What it started holds its output open until it ends.
    end_started_programs(before);
    // The exit code is checked with EXPECT, so the lines already read still reach the caller and
    // both failures show up together.
    const device_test::Finished end = helper.wait();
    EXPECT_EQ(end.exit_code, 0) << end.err;
    return said;
}

// The document is left to the tests, which can first put contacts or files in place and create it
// afterwards. Tests that work through `execute_elsewhere` need none in this process.
class ExecuteDevice : public device_test::DeviceTest {
protected:
    void SetUp() override {
        // This process keeps its windows to itself, so the device's end does not end it.
        GetForegroundWindow();
        DeviceTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scheduler_ = std::make_unique<os::CActiveScheduler>(nullptr, u"TegumarClass_Document");
        // The skin fills `properties_` before the form is built from it. The form is handed the
        // address of `properties_`, which is therefore declared before it and destroyed after it.
        ASSERT_TRUE(app_test::load_default_skin(root_, properties_));
        main_form_ = std::make_unique<ui::Form>(nullptr, &properties_, u"FormMain", nullptr);
        main_window_ = main_form_->window();
        ASSERT_NE(main_window_, nullptr);
    }
    // Taken down in the reverse order of use: form and document go before the scheduler, and all
    // three before COM is closed on this thread. The started programs are ended while the device
    // is still there.
    void TearDown() override {
        main_form_.reset();
        document_.reset();
        scheduler_.reset();
        CoUninitialize();
        end_started_programs();
        DeviceTest::TearDown();
    }
    std::unique_ptr<os::CActiveScheduler> scheduler_;
    std::unique_ptr<Document> document_;
    ui::Properties properties_;
    std::unique_ptr<ui::Form> main_form_;
    HWND main_window_ = nullptr;
};

TEST_F(ExecuteDevice, AContactCommandCallsTheContactsNumberOnly) {
    ASSERT_EQ(
        devicectl({"contacts", "add", "--id", "41", "--first", "Mary", "--mobile", "0161 496 0000"})
            .exit_code,
        0);
    document_ = std::make_unique<Document>();
    const std::int32_t mary = 41;

    // The contact id is right and only the number is foreign, so the empty call list shows that
    // the id alone is not enough to place a call.
    document_->execute(main_form_.get(), Command(TYPE_CONTACT, u"", u"0900 555 555", mary));
    EXPECT_EQ(devicectl({"calls"}).out, "") << "a number the contact does not have";
    document_->execute(main_form_.get(), Command(TYPE_CONTACT, u"", u"0161 496 0000", mary));
    EXPECT_EQ(devicectl({"calls"}).out, "0161 496 0000\tactive\n");
}

TEST_F(ExecuteDevice, TheDisplayCommandTogglesTheDisplaysPower) {
    document_ = std::make_unique<Document>();
    // The same command is carried out twice, so the direction of the switch must come from the
    // display's current state and not from the command.
    const Command display(TYPE_APPLICATION, u"", u"system commands/display", 0);
    auto has = [](const std::string& part) {
        return devicectl({"power", "status"}).out.find(part) != std::string::npos;
    };
    ASSERT_TRUE(has("display: on\n"));
    document_->execute(main_form_.get(), display);
    EXPECT_TRUE(has("display: off\n"));
    document_->execute(main_form_.get(), display);
    EXPECT_TRUE(has("display: on\n"));
}

// The maker's text the device reports to programs started from now on.
void set_maker_text(const test_support::TempDeviceRoot& root, const std::string& oem) {
    // The settings file is rewritten as a whole: every line is kept except those starting with
    // `oem=`, and the new text goes at the end. Repeated calls thus leave one such line, and an
    // empty text leaves none.
    const std::string path = root.path() + "/.talkmesh/settings";
    std::istringstream old(app_test::read_host_file(path));
    std::string kept;
    for (std::string line; std::getline(old, line);)
        if (line.rfind("oem=", 0) != 0)
            kept += line + "\n";
    write_host_file(path, kept + (oem.empty() ? "" : "oem=" + oem + "\n"));
}

TEST_F(ExecuteDevice, SystemCommandsAndStartMenuLinksStartTheirProgramsWithTheirCommandLines) {
    // The number before `#` is the length of the command after it: 19 characters of path, a blank
    // and the 5 of `x,1,2` make 25. It has to change with the text.
    write_host_file(root_.host_path("/Windows/Start Menu/Programs/Settings.lnk"),
                    "25#\\Windows\\ctlpnl.exe x,1,2");
    write_host_file(root_.host_path("/Program Files/Zarni/Talkmesh/Talkmesh Help.htm"), "<html/>");
    // Here the 49 counts the two quotes around the 47 characters of the path. The target is a page
    // and not a program, so the case below expects the browser, with the quoted path as its
    // command line.
    write_host_file(root_.host_path("/Windows/Start Menu/Help.lnk"),
                    "49#\"\\Program Files\\Zarni\\Talkmesh\\Talkmesh Help.htm\"");
    struct Case {
        const char* maker; // empty: the device's own text, of no listed model
        const char* link;
        const char* program;
        const char* line;
    };
    const Case cases[] = {
        {"", "system commands/memory settings", "\\Windows\\ctlpnl.exe", "cplmain.cpl,4,0"},
        {"", "system commands/power settings", "\\Windows\\ctlpnl.exe", "cplmain.cpl,3,0"},
        {"", "system commands/back light", "\\Windows\\ctlpnl.exe", "cplmain.cpl,6,0"},
        {"HP iPAQ h3100", "system commands/back light", "\\windows\\contrast.exe", ""},
        {"Compaq iPAQ H3600", "system commands/back light", "\\windows\\backlight.exe", ""},
        {"iPAQ H3900", "system commands/power settings", "\\Windows\\ctlpnl.exe", "mycpl.cpl,5,0"},
        {"", "\\windows\\start menu\\programs\\settings.lnk", "\\Windows\\ctlpnl.exe", "x,1,2"},
        {"", "\\windows\\start menu\\help.lnk", "\\Windows\\iexplore.exe",
         "\"\\Program Files\\Zarni\\Talkmesh\\Talkmesh Help.htm\""},
        {"", "\\windows\\ctlpnl.exe", nullptr, nullptr}, // outside the Start menu: not offered
    };
    // The list of started programs grows over the whole test, so each case is judged by the count.
    // The first eight cases raise it from 0 to 8; the last has no program and must leave it at 8.
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " " + c.link);
        // Set before the helper starts, because the new text reaches only programs started
        // afterwards.
        set_maker_text(root_, c.maker);
        // The helper says "done" for the refused link as well, so this line alone does not tell
        // whether anything started; the list read next does.
        EXPECT_EQ(execute_elsewhere(c.link), std::vector<std::string>{"done"});
        const std::vector<Started> list = started();
        if (!c.program) {
            EXPECT_EQ(list.size(), count);
            continue;
        }
        ASSERT_EQ(list.size(), ++count);
        EXPECT_EQ(list.back().program, c.program);
        EXPECT_EQ(list.back().line, c.line);
    }
}

TEST_F(ExecuteDevice, RotateScreenTurnsTheDeviceAQuarterAndBackAndLeavesUpsideDown) {
    document_ = std::make_unique<Document>();
    const Command rotate(TYPE_APPLICATION, u"", u"system commands/rotate screen", 0);
    // Gives the whole entry from its label to the end of the line, such as "rotation: 90", or "?"
    // when the status has none, which then fails the comparison with a readable value.
    auto rotation = [] {
        const std::string status = devicectl({"status"}).out;
        const std::size_t at = status.find("rotation: ");
        return at == std::string::npos ? std::string("?")
                                       : status.substr(at, status.find('\n', at) - at);
    };
    ASSERT_EQ(rotation(), "rotation: 0");
    document_->execute(main_form_.get(), rotate);
    EXPECT_EQ(rotation(), "rotation: 90");
    document_->execute(main_form_.get(), rotate);
    EXPECT_EQ(rotation(), "rotation: 0");
    // Turned from outside the document, since the command itself only moves between 0 and 90 in
    // the steps above and would not reach 180.
    ASSERT_EQ(devicectl({"rotate", "180"}).exit_code, 0);
    document_->execute(main_form_.get(), rotate);
    EXPECT_EQ(rotation(), "rotation: 180");
}

TEST_F(ExecuteDevice, TheRecordersCabinetIsOfferedAndOnlyAnAcceptedOfferOpensTheInstaller) {
    write_host_file(app_test::host(root_, u"%app_path%/ZarniStepcaster_pocket.CAB"), "MSCF");
    document_ = std::make_unique<Document>();
    // Declining comes first: the device log is searched as a whole, so after an accepted offer the
    // cabinet's name would already be in it and the declined round could not be told apart.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "installing" : "declined");
        // The hook returns a running count of boxes, so exactly one more after the call means one
        // question was asked. The answer has to be set before the call that shows the box.
        const int boxes = PlatformTest_LastBox(nullptr, 0, nullptr, 0, nullptr);
        PlatformTest_AnswerNextBox(yes ? IDYES : IDNO);
        EXPECT_EQ(document_->find_macro_recorder(main_window_), u"");
        UINT type = 0;
        EXPECT_EQ(PlatformTest_LastBox(nullptr, 0, nullptr, 0, &type), boxes + 1);
        EXPECT_EQ(type, MB_YESNO);
        EXPECT_EQ(device_test::device_log().find("ZarniStepcaster_pocket.CAB") != std::string::npos,
                  yes)
            << "only an accepted offer tries the cabinet";
    }
    // Read after both rounds: a single entry shows that the declined one started nothing.
    const std::vector<Started> list = started();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].program, "\\Windows\\wceload.exe");
    EXPECT_NE(list[0].line.find("ZarniStepcaster_pocket.CAB"), std::string::npos);
}

// Runs its own device with the shell switched on, which gives the tests a Desktop and a task bar
// to act on. `device_` is declared after `root_`, so it is destroyed before the directory it works
// in.
class ExecuteShellDevice : public ::testing::Test {
protected:
    void SetUp() override {
        GetForegroundWindow();
        // Both variables are set before the device starts, because a child process takes over the
        // environment as it is at that moment.
        setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
        setenv("TALKMESH_DEVICE_BIN", device_test::device_program(), 1);
        device_.emplace(std::vector<std::string>{"--shell", "on"});
        // Waits for the Desktop to take the foreground, so that later checks of the window in
        // front do not depend on how fast the shell comes up.
        ASSERT_TRUE(in_front(
            windows_once([](const auto& list) { return in_front(list, "DesktopExplorerWindow"); }),
            "DesktopExplorerWindow"))
            << "the shell's Desktop did not come up";
    }
    void TearDown() override {
        end_started_programs();
        // Checked before `HasFailure`, so a device that ends badly also gets its log printed.
        EXPECT_EQ(device_->stop(), 0);
        if (HasFailure())
            std::cerr << "device log:\n" << device_test::device_log();
    }
    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
};

TEST_F(ExecuteShellDevice, TodayComesForwardAndTheTaskInFrontIsClosedOrTheShellMinimised) {
    ASSERT_TRUE(os::execute_file(u"\\Windows\\ctlpnl.exe", u"a.cpl,1,0"));
    // The pid is kept because the window is later looked for by its process; `at(0)` is the
    // control panel, the first program this test starts.
    const std::string panel = started().at(0).pid;
    ASSERT_TRUE(
        in_front(windows_once([](const auto& list) { return in_front(list, "TalkmeshStandIn"); }),
                 "TalkmeshStandIn"));

    EXPECT_EQ(execute_elsewhere("system commands/today"), std::vector<std::string>{"done"});
    EXPECT_TRUE(in_front(windows(), "DesktopExplorerWindow"));

    // Two lines are awaited, first "done" for the command and then what became of the task. With
    // the default of one, the outcome would not be read.
    EXPECT_EQ(execute_elsewhere("system commands/close active task", "TalkmeshStandIn", 2),
              (std::vector<std::string>{"done", "task closed"}));
    // The window may outlast the helper's answer for a moment, so its absence is waited for and
    // then checked on the list that came back.
    EXPECT_FALSE(has_window_of(
        windows_once([&](const auto& list) { return !has_window_of(list, panel); }), panel))
        << "the control panel's window is gone";

    // The same command on the shell's own window must report minimising instead of closing.
    EXPECT_EQ(execute_elsewhere("system commands/close active task", "HHTaskBar", 2),
              (std::vector<std::string>{"done", "task minimised"}))
        << "the shell's own window goes down and stays";
}

} // namespace

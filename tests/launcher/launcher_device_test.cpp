// The installed launcher on its device: it hands a line to a running main program, or starts the
// main program with it behind a splash that goes once the main window exists; start-ups are
// ordered by the main program's start-up mutex.
#include "launcher/launcher.h"

#include "foundation/registry.h"
#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/support/temp_device_root.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace device_test {
namespace {

// Ends in a backslash so that a program's file name can be added straight on.
constexpr char kFolder[] = "\\Program Files\\Zarni\\Talkmesh\\";
constexpr char kMainClass[] = "TegumarClass_Talkmesh";
constexpr char kSplashClass[] = "TalkmeshCommands";

// The match is on the whole line and its case: a leading space, a capital letter or a trailing
// word turns the splash off. "contact " counts even with nothing after the space, while bare
// "contact" does not.
TEST(Launcher, ShowsTheSplashOnlyForTheLinesThatBringTheMainProgramIntoView) {
    const struct {
        const char16_t* line;
        bool splash;
    } cases[] = {{u"", true},           {u"recognize", true},  {u"magic_on", true},
                 {u"magic", true},      {u"contact 5", true},  {u"contact ", true},
                 {u"auto", false},      {u"contact", false},   {u"recognize now", false},
                 {u"Recognize", false}, {u" recognize", false}};
    // The failure text narrows each UTF-16 unit to a char, which is enough because the lines in
    // the table are plain ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(launcher::wants_splash(c.line), c.splash)
            << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
}

// Takes a new list of windows at each call, so a caller waiting for a change has to poll it.
bool has_window(const std::string& class_name) {
    const auto listed = windows();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const Listed& w) { return w.class_name == class_name; });
}

// The device's starts of the main program, with their lines.
std::vector<std::string> main_program_starts() {
    std::vector<std::string> lines;
    // Compares the full device path, which leaves out starts of other programs. A main program
    // that a test runs through start() is not expected here either, so an empty result means no
    // launcher started one.
    for (const Started& s : started())
        if (s.program == std::string(kFolder) + "Talkmesh.exe")
            lines.push_back(s.line);
    return lines;
}

// Gives each test its own installed root and a running device. The device is declared after the
// root and so is destroyed before it.
class LauncherDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const Finished installed = install_for_device_test(root_.path());
        // A failed install ends the set-up here with no device made, which is why TearDown tests
        // device_ before stopping it.
        ASSERT_EQ(installed.exit_code, 0) << installed.err;
        device_.emplace(std::vector<std::string>{"--platform", "PocketPC", "--screen", "240x320",
                                                 "--shell", "off"});
    }
    void TearDown() override {
        // Programs begun by a launcher have no Child object in the test, so they are ended here,
        // before the device they run on is stopped.
        end_started_programs();
        if (device_) {
            EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
        }
        // Comes after the stop check, so an unclean end of the device prints the logs too.
        if (HasFailure())
            std::cerr << "device log:\n"
                      << device_log() << "main program log:\n"
                      << program_log(root_, "Talkmesh.exe");
    }

    // The installed program, started as the handheld names it. Its output goes nowhere: the
    // main program it starts would hold the pipes open, and waiting for it would never end.
    std::unique_ptr<Child> start(const std::string& program, const std::string& line) {
        const std::string path = std::string(kFolder) + program;
        // The child takes its environment from this process when it is created, so the variable is
        // set just before and removed just after; later children then do not inherit it.
        setenv("TALKMESH_MODULE_PATH", path.c_str(), 1);
        // The shell gets the host path as $0 and the line as its one argument, and the quotes keep
        // "contact 5" in one piece. With exec the program replaces the shell, so a signal or a
        // wait on the Child reaches the program itself.
        std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/null 2>&1",
                                      root_.host_path(path)};
        // An empty line means no argument at all, not an empty one.
        if (!line.empty())
            argv.push_back(line);
        auto child = std::make_unique<Child>(argv);
        unsetenv("TALKMESH_MODULE_PATH");
        return child;
    }
    std::unique_ptr<Child> launcher(const std::string& line) {
        return start("TalkmeshCommands.exe", line);
    }

    // Polls, because the main program may write its log after the launcher has ended. Callers end
    // the text with a newline so that "recognize" cannot match the start of a longer line.
    bool main_log_shows(const std::string& line) {
        return eventually(
            [&] { return program_log(root_, "Talkmesh.exe").find(line) != std::string::npos; });
    }

    test_support::TempDeviceRoot root_;
    std::optional<RunningDevice> device_;
};

TEST_F(LauncherDevice, HandsTheLineToARunningMainProgramWithoutASplash) {
    auto main_program = start("Talkmesh.exe", "");
    // The main window must exist before the launcher runs, or the launcher could rightly start a
    // program of its own.
    ASSERT_TRUE(eventually([] { return has_window(kMainClass); })) << "no main window";

    auto handing = launcher("recognize");
    bool splash_seen = false;
    ASSERT_TRUE(eventually([&] {
        // Remembers a splash seen in any round of polling, so one that has gone by the time the
        // line arrives still fails the test.
        splash_seen = splash_seen || has_window(kSplashClass);
        return main_log_shows("process_command_string recognize\n");
    }));
    const Finished done = handing->wait();
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_FALSE(splash_seen);
    EXPECT_TRUE(main_program_starts().empty()) << "the launcher started a second main program";
    main_program->kill(SIGTERM);
    main_program->wait();
}

TEST_F(LauncherDevice, StartsTheMainProgramBehindASplashThatGoesWithTheMainWindowsComing) {
    auto starting = launcher("recognize");
    // Looked for first, while the launcher is still running, since the splash goes when the main
    // window comes.
    ASSERT_TRUE(eventually([] { return has_window(kSplashClass); })) << "no splash";
    ASSERT_TRUE(eventually([] { return !main_program_starts().empty(); }));
    EXPECT_EQ(main_program_starts(), std::vector<std::string>{"recognize"});
    EXPECT_TRUE(main_log_shows("process_command_string recognize\n"));
    // The splash ends the launcher once the main window is there.
    const Finished done = starting->wait();
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_TRUE(has_window(kMainClass));
    EXPECT_FALSE(has_window(kSplashClass));
}

TEST_F(LauncherDevice, AnyOtherLineStartsTheMainProgramWithoutASplash) {
    auto starting = launcher("auto");
    const Finished done = starting->wait();
    EXPECT_EQ(done.exit_code, 0) << done.err;
    // Read without polling: the start must already be on record when the launcher ends.
    EXPECT_EQ(main_program_starts(), std::vector<std::string>{"auto"});
    EXPECT_FALSE(has_window(kSplashClass));
    EXPECT_TRUE(main_log_shows("process_command_string auto\n"));
}

TEST_F(LauncherDevice, TwoLaunchersAtOnceLeaveOneMainProgramThatBothLinesReach) {
    // Either launcher may win the race, so the checks name both lines but no order between them.
    auto first = launcher("contact 5");
    auto second = launcher("recognize");
    EXPECT_EQ(first->wait().exit_code, 0);
    EXPECT_EQ(second->wait().exit_code, 0);
    EXPECT_TRUE(main_log_shows("process_command_string contact 5\n"));
    EXPECT_TRUE(main_log_shows("process_command_string recognize\n"));
    // A second start the race let through hands its line over in turn and ends.
    EXPECT_TRUE(eventually([] {
        // Polled until exactly one main window is left, since two may exist for a moment.
        const auto listed = windows();
        return std::count_if(listed.begin(), listed.end(),
                             [](const Listed& w) { return w.class_name == kMainClass; }) == 1;
    }));
}

TEST_F(LauncherDevice, AStartKilledHoldingTheStartUpMutexBlocksNoOne) {
    // As a launcher killed between taking the mutex and letting it go.
    Child holder({helper_program(), "hold-mutex", kMainClass});
    // Blocks until the helper reports that it has the mutex, so the launcher below cannot get
    // there first.
    ASSERT_EQ(holder.read_line(), "held");
    auto waiting = launcher("auto");
    // The logged command line shows that the launcher is running before the holder is killed;
    // otherwise it might start only after the mutex was free.
    ASSERT_TRUE(eventually([&] {
        return program_log(root_, "TalkmeshCommands.exe").find("cmd_line=auto") !=
               std::string::npos;
    }));
    // SIGKILL leaves the helper no chance to release the mutex, so the launcher has to get past
    // one whose owner died.
    holder.kill(SIGKILL);
    holder.wait();
    const Finished done = waiting->wait();
    EXPECT_EQ(done.exit_code, 0) << done.err;
    EXPECT_EQ(main_program_starts(), std::vector<std::string>{"auto"});
}

} // namespace
} // namespace device_test

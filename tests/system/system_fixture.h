#pragma once
// The fixture of the system scenarios: a copy of the prepared root (prepared_root.h), a headless
// device of the scenario's own there, the installed program started as a user starts it, and
// helpers that wait for what a person would see or hear: the program's log, the published state,
// the device's windows and its record of started programs. Waits end on a state; their bound only
// guards against a hang on a loaded machine.
#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"

#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace system_test {

// Waits until `done` holds; false when it still does not after `seconds`.
bool wait_for(const std::function<bool()>& done, int seconds = 60);
// Whether the Today screen shows Talkmesh's item.
bool today_shows_item();
// A host file's bytes; empty when it cannot be read.
std::string read_host_file(const std::string& path);

inline constexpr char kFolder[] = "\\Program Files\\Zarni\\Talkmesh\\";
inline constexpr char kMainClass[] = "TegumarClass_Talkmesh";

// The main page's menu on a 240x320 Pocket PC with the shell: its entries' heights, and the
// "Backup" submenu's, which opens below its item.
inline constexpr int kMenuBackupY = 215, kMenuButtonsY = 236, kMenuHelpY = 262, kMenuExitY = 282;
inline constexpr int kBackUpY = 237, kRestoreY = 257;

class SystemScenario : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the scenario's device on a Pocket PC of 240x320 unless `options` say otherwise;
    // with the shell, it goes on once the Today screen shows Talkmesh's item.
    void start_device(std::vector<std::string> options, bool shell);
    // Starts the installed program by hand with `line`, as a program outside the shell would, and
    // waits until it has taken the line (and, when `listens`, listens for the magic word first).
    void start_program(const std::string& line = "", bool listens = true);
    // A new start of the program begins its log afresh: what an earlier one left is dropped.
    void forget_log();
    // Opens Talkmesh from the Start menu, as a person taps it, and waits until it listens.
    void open_from_start_menu();
    // Opens the main page's menu and taps the entry at `y`.
    static void choose_from_menu(int y);
    // Menu -> Buttons: application button 1 (the Tap pad's) checked, OK; it then runs the
    // launcher with "recognize".
    void give_button_to_talkmesh();
    // The shortcut the settings page's autorun box leaves in the startup folder; its host path.
    std::string write_autorun_shortcut() const;
    // A value the program reads from its settings when it starts.
    static void set_setting(const char16_t* name, DWORD value);
    // Taps the points in turn, each once the device has settled from the one before.
    static void tap_in_turn(const std::vector<std::pair<std::string, std::string>>& points);
    // Runs devicectl; a test failure when it fails.
    static void act(const std::vector<std::string>& args);

    std::string host(const std::string& handheld) const { return root_.host_path(handheld); }
    std::string program() const { return host(std::string(kFolder) + "Talkmesh.exe"); }
    std::string log() const;
    // Waits for `line` in the program's log after the last line waited for, and moves past it.
    bool next_line(const std::string& line);
    // The first of `lines` that comes next in the log; empty when none comes.
    std::string next_of(const std::vector<std::string>& lines);
    bool log_has_after_mark(const std::string& line) const;

    // Words spoken into the device's scripted microphone, after what it still plays.
    std::vector<std::uint8_t> spoken(const std::string& text);
    void say_samples(const std::vector<std::uint8_t>& samples);
    // A word as a person says it into a recording that is already running: a short pause first.
    void say(const std::string& text);
    // The published "Recording": a recognition page records an utterance.
    static bool recording();
    // A page records a take and its recorder is taking the microphone's samples: what is said
    // from now on is heard whole. A spoken take waits for this, however slow the machine.
    bool page_records() const;
    // Waits until a page records; a fatal test failure naming `what` when none does.
    void wait_until_page_records(const std::string& what);
    // The magic word said: the recognition page opens and records.
    void open_page_by_magic_word();
    // The program listens for the magic word again after what the mark passed.
    void expect_listening_again();
    // A new start of `program` with `line`, after `before` recorded starts.
    void expect_started(std::size_t before, const std::string& program, const std::string& line);

    static bool has_window(const std::string& class_name);
    static bool in_front(const std::string& class_name);
    static bool titled_in_front(const std::string& title);

    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
    std::optional<device_test::Child> program_;
    std::size_t read_up_to_ = 0;
    int said_ = 0;
};

} // namespace system_test

// A macro as a person makes one: the commands page offers the macro recorder, which the main
// package carries, and installs it; "New macro" then hands the device over to the recorder, which
// records taps on the Tap pad until its stop square and takes a name; the macro comes back
// selected, is trained, and saying it replays the taps. A launcher line that comes while the
// recorder runs is carried out once the page has the macro back.
#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/system/system_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace system_test {
namespace {

using namespace device_test;

constexpr char kStartTalkmesh[] = "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk";
constexpr char kTapPad[] = "\\Windows\\tappad.exe";
constexpr char kWord[] = "draw three marks";
constexpr int kTaps[3][2] = {{50, 100}, {180, 120}, {90, 250}};

// At 240x320: the main page's Commands button, the commands page's type arrow and first row, the
// offer's Yes, the installer's Install and its closing OK, the recorder's stop square, Record.
constexpr char kCommandsX[] = "60", kCommandsY[] = "265";
constexpr char kTypeBackX[] = "18", kTypeY[] = "44";
constexpr char kFirstRowX[] = "60", kFirstRowY[] = "73";
constexpr char kYesX[] = "84", kYesY[] = "273";
constexpr char kInstallX[] = "115", kInstallY[] = "272";
constexpr char kInstalledOkX[] = "120", kInstalledOkY[] = "272";
constexpr char kStopX[] = "119", kStopY[] = "159";
constexpr char kRecordX[] = "120", kRecordY[] = "256";

// A process that has ended; the device may not have collected it yet.
bool ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string id, name, state;
    return !(stat >> id >> name >> state) || state == "Z";
}

// A Tap pad mark lies under the point: its centre dot is drawn in blue or, the newest, red.
bool marked(const Picture& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y) & 0xFFFFFF;
    return p == 0x1E4A9A || p == 0xD02020;
}

class MacroSystem : public SystemScenario {
protected:
    static bool recorder_holds_the_stylus() {
        return devicectl({"touch", "status"}).out.find("hook: Stepcaster") == 0;
    }
};

TEST_F(MacroSystem, TheOfferedRecorderRecordsAMacroThatIsTrainedAndSayingItReplaysTheTaps) {
    start_device({}, true);
    // Listening off, so that the launcher's "magic_on" shows when it is carried out.
    set_setting(u"UserWantsMagic", 0);
    forget_log();
    act({"run", kStartTalkmesh});
    ASSERT_TRUE(next_line("process_command_string \n")) << "the program did not start";
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));

    // Commands, back from the magic words to the macros, "New macro": the offer, Yes.
    tap_in_turn({{kCommandsX, kCommandsY}, {kTypeBackX, kTypeY}, {kFirstRowX, kFirstRowY}});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Warning"); })) << "no offer";
    tap_in_turn({{kYesX, kYesY}});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Installation"); }));
    tap_in_turn({{kInstallX, kInstallY}});
    const std::string recorder = host("\\Program Files\\Zarni\\Stepcaster\\Stepcaster.exe");
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(recorder); })) << "not installed";
    ASSERT_TRUE(wait_for([] { return in_front("MessageBox"); }));
    tap_in_turn({{kInstalledOkX, kInstalledOkY}});
    // The installer ended: Talkmesh, which started it, is in front again on its commands page,
    // its own title above it and its soft keys below.
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    act({"sync"});
    const device_test::Picture shot = device_test::screenshot();
    device_test::expect_like_reference(shot, "recorder_installed_240x320.png", 150);

    // "New macro" again: the page waits for the recorder, so the device never settles until the
    // macro is named and nothing below syncs.
    tap_in_turn({{kFirstRowX, kFirstRowY}});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Stepcaster 1.6"); })) << "no recorder";
    act({"key", "enter"});
    ASSERT_TRUE(wait_for(recorder_holds_the_stylus));
    act({"run", kTapPad});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Tap pad"); }));
    for (const auto& [x, y] : kTaps)
        act({"tap", std::to_string(x), std::to_string(y)});
    // The Today item's switch, as the launcher hands it over: kept while the recorder runs.
    const std::size_t before = started().size();
    act({"run", std::string(kFolder) + "TalkmeshCommands.exe", "magic_on"});
    ASSERT_TRUE(
        wait_for([&] { return started().size() > before && ended(started()[before].pid); }));
    EXPECT_FALSE(log_has_after_mark("process_command_string magic_on"));
    act({"tap", kStopX, kStopY});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Stepcaster 1.6"); })) << "no name dialog";
    act({"type", "Three taps"});
    act({"key", "enter"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
    ASSERT_TRUE(next_line("process_command_string magic_on\n"));
    ASSERT_TRUE(next_line("turn_air_recording true\n"));

    // Record trains the selected row: the new macro.
    tap_in_turn({{kRecordX, kRecordY}});
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("Record does not record"));
    say(kWord);
    const std::string commands = host(std::string(kFolder) + "commands\\commands.xml");
    ASSERT_TRUE(wait_for([&] {
        return read_host_file(commands).find("name=\"Three taps\"") != std::string::npos;
    })) << read_host_file(commands);
    // The new recording is played back, and the microphone listens again after it.
    ASSERT_TRUE(next_line("Document::play three taps\n"));
    ASSERT_TRUE(next_line("process_audio: recorder->set_consumer( &air_buffer )\n"));

    // A fresh Tap pad in front; the magic word, the macro's word: the taps replay on it.
    for (const Started& s : started())
        if (s.program == kTapPad)
            ::kill(std::stoi(s.pid), SIGKILL);
    ASSERT_TRUE(wait_for([] { return !has_window("TalkmeshStandIn"); }));
    act({"run", kTapPad});
    ASSERT_TRUE(wait_for([] { return titled_in_front("Tap pad"); }));
    open_page_by_magic_word();
    say(kWord);
    ASSERT_TRUE(next_line("RecognizingPanel: recognised Three taps "));
    EXPECT_TRUE(wait_for([] {
        const Picture shot = screenshot();
        for (const auto& [x, y] : kTaps)
            if (!marked(shot, x, y))
                return false;
        return true;
    })) << devicectl({"windows"}).out;
}

} // namespace
} // namespace system_test

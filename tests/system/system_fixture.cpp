/*
 * Drives an installed program from outside and turns what it leaves behind into waits and checks.
 * Actions go out as devicectl commands or as sound files for the microphone; answers come back
 * through the program's log, a registry flag, the window list and the record of started programs,
 * mostly polled through one waiting loop. The log helpers share a read mark, so a scenario must
 * ask for lines in the order they are written. A device has to be started before the program, and
 * dropping the log also takes the mark back to its beginning.
 */
#include "tests/system/system_fixture.h"

#include "tests/device/program_log.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/system/prepared_root.h"
#include "tests/voice/spoken_words.h"

#include "app/document/document.h"
#include "foundation/registry.h"
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

namespace system_test {

using namespace device_test;

namespace {

// Samples per second of the spoken words; the pause before a word is counted in it.
constexpr int kRate = 22050;

} // namespace

// An item that is listed with height 0 takes no room on the screen, so it counts as not shown.
bool today_shows_item() {
    const std::string today = devicectl({"today"}).out;
    return today.find("Talkmesh height=") != std::string::npos &&
           today.find("Talkmesh height=0 ") == std::string::npos;
}

// The condition is tested before the clock, so it runs at least once even with 0 seconds. The
// bound is only looked at between tests, so a slow condition can overrun it.
bool wait_for(const std::function<bool()>& done, int seconds) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SystemScenario::SetUp() {
    std::string error;
    // A fatal failure here skips the test body but not TearDown, which therefore has to cope with
    // a device and a program that were not started.
    ASSERT_TRUE(copy_prepared_root(root_.path(), error)) << error;
    // Only the scenario's device serves this process and the programs it starts, which find the
    // device's platform library as the device's do; this process keeps its own windows to itself.
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    setenv("TALKMESH_DEVICE_BIN", device_program(), 1);
    setenv("LD_LIBRARY_PATH", TALKMESH_TEST_PLATFORM_DIR, 1);
    GetForegroundWindow();
}

void SystemScenario::TearDown() {
    // What the device started holds the program's output open: those end first.
    end_started_programs();
    if (program_) {
        program_->kill(SIGTERM);
        program_->wait();
    }
    // The environment outlives the scenario, and a later one in this process may not set this
    // variable itself.
    unsetenv("TALKMESH_MODULE_PATH");
    if (device_) {
        EXPECT_EQ(device_->stop(), 0) << "the device did not end cleanly";
    }
    if (HasFailure())
        std::cerr << "device log:\n" << device_log() << "program log:\n" << log();
}

// Defaults are added only where the option's name is absent as a word of its own: {"--screen",
// "480x640"} keeps its size and gains "--platform PocketPC".
void SystemScenario::start_device(std::vector<std::string> options, bool shell) {
    if (std::find(options.begin(), options.end(), "--platform") == options.end())
        options.insert(options.end(), {"--platform", "PocketPC"});
    if (std::find(options.begin(), options.end(), "--screen") == options.end())
        options.insert(options.end(), {"--screen", "240x320"});
    if (!shell) {
        options.insert(options.end(), {"--shell", "off"});
        device_.emplace(options);
        return;
    }
    start_with_shell(device_, options);
    const bool pocket = std::find(options.begin(), options.end(), "Smartphone") == options.end();
    if (pocket)
        ASSERT_TRUE(wait_for(today_shows_item)) << devicectl({"today"}).out;
}

void SystemScenario::start_program(const std::string& line, bool listens) {
    forget_log();
    setenv("TALKMESH_MODULE_PATH", (std::string(kFolder) + "Talkmesh.exe").c_str(), 1);
    std::vector<std::string> argv{program()};
    if (!line.empty())
        argv.push_back(line);
    program_.emplace(argv);
    // The program logs that it listens before it logs the line it took. Each wait moves the mark
    // forward, so asking in the other order would pass over the first line and time out.
    if (listens)
        ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
    ASSERT_TRUE(next_line("process_command_string " + line + "\n")) << "the program did not start";
}

// File and mark go together: an old mark kept for a new, shorter log would hide its first lines.
// Before a first start there is no file to remove, hence the ignored error.
void SystemScenario::forget_log() {
    std::error_code ignored;
    std::filesystem::remove(host("\\Temp\\Talkmesh.exe.txt"), ignored);
    read_up_to_ = 0;
}

void SystemScenario::open_from_start_menu() {
    forget_log();
    act({"run", "\\Windows\\Start Menu\\Programs\\Talkmesh.lnk"});
    ASSERT_TRUE(next_line("turn_air_recording true\n")) << "it does not listen";
    ASSERT_TRUE(next_line("process_command_string \n")) << "the program did not start";
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
}

void SystemScenario::choose_from_menu(int y) {
    act({"key", "soft2"});
    act({"sync"});
    act({"tap", "150", std::to_string(y)});
}

void SystemScenario::give_button_to_talkmesh() {
    choose_from_menu(kMenuButtonsY);
    ASSERT_TRUE(wait_for([] { return titled_in_front("Hardware Buttons"); }));
    // Its list filled and painted first. Rows by name: Backlight, Contacts, Internet Explorer,
    // Tap pad.
    act({"sync"});
    act({"tap", "20", "110"});
    // The soft key's command is posted, and posted messages go before input still waiting: the
    // tap must have been taken first.
    act({"sync"});
    act({"key", "soft1"});
    ASSERT_TRUE(wait_for([] { return in_front(kMainClass); }));
}

// The file holds the target's length, a '#' and the target. The folder has 30 characters,
// "Talkmesh.exe" 12, the quotes 2 and " auto" 5, so it begins with "49#". The quotes keep the
// space in the folder's name from splitting the path.
std::string SystemScenario::write_autorun_shortcut() const {
    const std::string path = host("\\Windows\\StartUp\\Talkmesh auto.lnk");
    const std::string target = "\"" + std::string(kFolder) + "Talkmesh.exe\" auto";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << target.size() << '#' << target;
    return path;
}

void SystemScenario::set_setting(const char16_t* name, DWORD value) {
    ASSERT_TRUE(os::reg_write_dword(kSettingsKey, name, value));
}

// The sync comes before each tap, so nothing waits for the effect of the last one; the caller has
// to.
void SystemScenario::tap_in_turn(const std::vector<std::pair<std::string, std::string>>& points) {
    for (const auto& [x, y] : points) {
        act({"sync"});
        act({"tap", x, y});
    }
}

void SystemScenario::act(const std::vector<std::string>& args) {
    const Finished done = devicectl(args);
    EXPECT_EQ(done.exit_code, 0) << args.front() << ": " << done.err;
}

std::string SystemScenario::log() const {
    return program_log(root_, "Talkmesh.exe");
}

// The search covers everything after the mark, so lines in between are skipped for good: in
// "a\nb\nc\n", waiting for "b\n" leaves the mark at 4, and "a\n" is no longer found. After a
// time-out the mark stays where it was.
bool SystemScenario::next_line(const std::string& line) {
    std::size_t at = std::string::npos;
    const bool seen = wait_for([&] {
        at = log().find(line, read_up_to_);
        return at != std::string::npos;
    });
    if (seen)
        read_up_to_ = at + line.size();
    return seen;
}

// Position in the log decides, not the order of `lines`: with the first text at 90 and the second
// at 40, the second is returned and the mark moves just past it. A text not found gives npos, the
// largest value, which cannot be below `first`.
std::string SystemScenario::next_of(const std::vector<std::string>& lines) {
    std::string found;
    wait_for([&] {
        const std::string text = log();
        std::size_t first = std::string::npos;
        for (const std::string& line : lines)
            if (const std::size_t at = text.find(line, read_up_to_); at < first) {
                first = at;
                found = line;
            }
        if (first == std::string::npos)
            return false;
        read_up_to_ = first + found.size();
        return true;
    });
    return found;
}

// Looks once and leaves the mark alone, so a later next_line still finds the same line.
bool SystemScenario::log_has_after_mark(const std::string& line) const {
    return log().find(line, read_up_to_) != std::string::npos;
}

std::vector<std::uint8_t> SystemScenario::spoken(const std::string& text) {
    std::vector<std::uint8_t> samples = voice_test::speak(root_, text, kVoice);
    EXPECT_FALSE(samples.empty()) << text;
    return samples;
}

// Each take gets its own file, since an earlier one may still be playing.
void SystemScenario::say_samples(const std::vector<std::uint8_t>& samples) {
    const std::string path = root_.path() + "/said" + std::to_string(++said_) + ".wav";
    std::ofstream(path, std::ios::binary) << voice_test::wave_file(samples);
    act({"mic", "play", path});
}

// The pause is 22050 / 5 = 4410 samples, 0.2 seconds. A sample takes two bytes, so a word of 44100
// bytes is 22050 samples and the last argument becomes 26460.
void SystemScenario::say(const std::string& text) {
    const std::vector<std::uint8_t> word = spoken(text);
    say_samples(voice_test::in_window(word, kRate / 5, kRate / 5 + int(word.size() / 2)));
}

// A value that cannot be read counts as not recording.
bool SystemScenario::recording() {
    DWORD value = 0;
    return os::reg_read_dword(kSettingsKey, u"Recording", value) && value == 1;
}

bool SystemScenario::page_records() const {
    if (!recording())
        return false;
    // The page's recorder starts on its own thread after the flag is up, once the one before it
    // has gone.
    const std::string text = log();
    // The latest start must come after the latest end, over the whole log and regardless of the
    // mark: a start at 100 and an end at 300 mean no recorder, and a further start at 420 means
    // one is running.
    const std::size_t started = text.rfind("recorder good start\n");
    const std::size_t ended = text.rfind("recorder ~RecorderPCMImpl");
    return started != std::string::npos && (ended == std::string::npos || started > ended);
}

void SystemScenario::wait_until_page_records(const std::string& what) {
    ASSERT_TRUE(wait_for([this] { return page_records(); }))
        << what << ": no page records (Recording " << recording() << ")";
}

void SystemScenario::open_page_by_magic_word() {
    say(kMagicWord);
    ASSERT_NO_FATAL_FAILURE(wait_until_page_records("the magic word opened no recognition"));
}

void SystemScenario::expect_listening_again() {
    EXPECT_TRUE(next_line("turn_air_recording true\n"));
}

// `before` is also the index of the new entry: with 1, the wait ends at two entries and the second
// is compared. The exact count then catches a command that started more than one program.
void SystemScenario::expect_started(std::size_t before, const std::string& program,
                                    const std::string& line) {
    std::vector<Started> list;
    ASSERT_TRUE(wait_for([&] { return (list = started()).size() > before; }))
        << "nothing was started";
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(list.back().program, program);
    EXPECT_EQ(list.back().line, line);
}

bool SystemScenario::has_window(const std::string& class_name) {
    const std::vector<Listed> listed = windows();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const Listed& w) { return w.class_name == class_name; });
}

// With no foreground window the answer is false, whatever the class asked for.
bool SystemScenario::in_front(const std::string& class_name) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.class_name == class_name;
    return false;
}

bool SystemScenario::titled_in_front(const std::string& title) {
    for (const Listed& w : windows())
        if (w.foreground)
            return w.title == title;
    return false;
}

} // namespace system_test

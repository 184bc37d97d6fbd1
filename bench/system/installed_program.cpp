/*
 * Drives an installed copy of the program on a device set up under a temporary root, from the
 * outside: through environment variables, registry values, device commands and the program's log
 * file. The constructor installs the package, switches the log on and starts the device; after
 * that the program can be started and stopped repeatedly. Progress is read from the log, with
 * read_up_to_ carrying the place from one wait to the next, so lines must be awaited in the order
 * they are written. TALKMESH_MODULE_PATH is state of this whole process and names the program only
 * while it is being launched.
 */
#include "bench/system/installed_program.h"

#include "tests/device/main_package.h"
#include "tests/device/program_log.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"
#include "tests/voice/spoken_words.h"

#include "app/document/document.h"

#include "foundation/registry.h"

#include "platform/window.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace system_bench {

namespace {

constexpr int kRate = 22050;
constexpr const char* kProgram = "\\Program Files\\Zarni\\Talkmesh\\Talkmesh.exe";
// This process works in the program's folder under a name of its own, so that its log and
// window classes stay apart from the program's.
constexpr const char* kOwnName = "\\Program Files\\Zarni\\Talkmesh\\system_bench.exe";

// The first occurrence of the label counts. strtoll skips blanks and stops at the first non-digit,
// so "position 33075\n" gives 33075; a label with no number after it gives 0, not -1.
std::int64_t number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + at + label.size(), nullptr, 10);
}

} // namespace

// The condition is tested before the clock, so it runs at least once and one that already holds
// costs no sleep. The deadline is looked at only between tests, so a slow `done` can overrun it.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds step, int seconds) {
    const auto give_up = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

InstalledProgram::InstalledProgram(bool shell) {
    // This process keeps its windows to itself; only its audio and registry meet the device.
    setenv("TALKMESH_DEVICE_AUTOSTART", "0", 1);
    setenv("TALKMESH_MODULE_PATH", kOwnName, 1);
    GetForegroundWindow();
    setenv("TALKMESH_DEVICE_BIN", device_test::device_program(), 1);
    const device_test::Finished installed = device_test::install_main_package(root_.path());
    // The early returns leave ok_ false and device_ empty; the destructor and device_pid() allow
    // for a device that was never started.
    if (installed.exit_code != 0) {
        std::cerr << "the installation failed:\n" << installed.err;
        return;
    }
    // next_line learns what the program does from its log alone, so the setting has to be in place
    // before the first start.
    if (!os::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Zarni", u"Log", 1))
        return;
    device_.emplace(std::vector<std::string>{"--platform", "PocketPC", "--screen", "240x320",
                                             "--shell", shell ? "on" : "off"});
    ok_ = device_test::devicectl({"status"}).exit_code == 0;
    if (!ok_)
        std::cerr << "the device did not start:\n" << device_test::device_log();
    // A device that answers "status" may not have drawn its shell yet, so ok_ then also depends on
    // the desktop window being listed.
    if (ok_ && shell) {
        ok_ = poll_until(
            [] {
                for (const device_test::Listed& w : device_test::windows())
                    if (w.class_name == "DesktopExplorerWindow")
                        return true;
                return false;
            },
            std::chrono::milliseconds(20));
        if (!ok_)
            std::cerr << "the shell's Today screen did not come\n";
    }
}

// The program ends before the device it runs on. root_ is declared first and so destroyed last,
// when both are gone.
InstalledProgram::~InstalledProgram() {
    stop();
    if (device_ && device_->stop() != 0)
        std::cerr << "the device did not end cleanly\n";
}

void InstalledProgram::start() {
    // Without this, next_line could match a line left by the previous run, since the search begins
    // again at offset 0.
    std::filesystem::remove(root_.host_path("\\Temp\\Talkmesh.exe.txt"));
    read_up_to_ = 0;
    // Only the program is started under its own name.
    setenv("TALKMESH_MODULE_PATH", kProgram, 1);
    std::vector<std::string> argv;
    // Only the variable's presence counts: an empty value or "0" also selects callgrind.
    if (std::getenv("SYSTEM_BENCH_CALLGRIND")) {
        callgrind_out_ = root_.path() + "/callgrind.out";
        argv = {"/usr/bin/valgrind", "--tool=callgrind", "--callgrind-out-file=" + callgrind_out_};
    }
    argv.push_back(root_.host_path(kProgram));
    program_.emplace(argv);
    // Put back at once, because processes started later inherit this environment.
    setenv("TALKMESH_MODULE_PATH", kOwnName, 1);
}

// On failure the program is left running, for stop() or the destructor to end.
bool InstalledProgram::start_listening() {
    start();
    if (next_line(kListening))
        return true;
    std::cerr << "the program does not listen\n";
    return false;
}

void InstalledProgram::stop() {
    // What it started holds its output open: those end first.
    device_test::end_started_programs();
    if (program_) {
        program_->kill(SIGTERM);
        program_->wait();
        // Emptying program_ makes running() false and pid() -1, and lets stop() be called again,
        // as the destructor does.
        program_.reset();
    }
}

int InstalledProgram::pid() const {
    return program_ ? int(program_->pid()) : -1;
}

int InstalledProgram::device_pid() const {
    return device_ ? int(device_->pid()) : -1;
}

// Each poll reads the log again and searches from read_up_to_. A match moves that offset past the
// line, so one occurrence satisfies one wait: the 24 characters of kListening found at 100 leave
// it at 124. After a timeout the offset stays where it was.
bool InstalledProgram::next_line(const std::string& line, int seconds) {
    std::size_t at = std::string::npos;
    const bool seen = poll_until(
        [&] {
            at = device_test::program_log(root_, "Talkmesh.exe").find(line, read_up_to_);
            return at != std::string::npos;
        },
        std::chrono::milliseconds(10), seconds);
    if (seen)
        read_up_to_ = at + line.size();
    return seen;
}

std::uintmax_t InstalledProgram::log_size() const {
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(root_.host_path("\\Temp\\Talkmesh.exe.txt"), error);
    // On failure file_size yields the largest possible value, which would upset the comparisons in
    // set_log.
    return error ? 0 : size;
}

bool InstalledProgram::set_log(bool on) {
    // Taken before the registry write, as the program may begin its new log right after it. The
    // new log is recognised by being smaller than this, so switching on needs a log that is not
    // empty.
    const std::uintmax_t was = log_size();
    if (!os::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Zarni", u"Log", on ? 1 : 0)) {
        std::cerr << "the Log setting could not be written\n";
        return false;
    }
    if (on) {
        // A program switching its log on starts the file again at its next line.
        if (!poll_until([&] { return log_size() < was; }, std::chrono::milliseconds(10), 30)) {
            std::cerr << "the program did not begin a new log\n";
            return false;
        }
        read_up_to_ = 0;
        return true;
    }
    // The program reads the setting again within 0.2 s; a log quiet for a second has followed.
    std::uintmax_t last = was;
    int quiet = 0;
    const bool stopped = poll_until(
        [&] {
            const std::uintmax_t now = log_size();
            // Any change of size starts the count again: after 500, 540 it takes ten more readings
            // of 540, at 100 ms each, to end the wait.
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            return quiet >= 10;
        },
        std::chrono::milliseconds(100), 30);
    if (!stopped)
        std::cerr << "the program's log did not stop\n";
    return stopped;
}

std::int64_t InstalledProgram::say_samples(const std::vector<std::uint8_t>& samples) {
    const std::string path = root_.path() + "/said" + std::to_string(++said_) + ".wav";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // devicectl is told of it. The running number keeps a later call from overwriting a file still
    // in the queue.
    std::ofstream(path, std::ios::binary) << voice_test::wave_file(samples);
    const device_test::Finished queued = device_test::devicectl({"mic", "play", path});
    if (queued.exit_code != 0) {
        std::cerr << "mic play: " << queued.err << queued.out;
        return -1;
    }
    return number_after(queued.out, "ending at position ");
}

std::int64_t InstalledProgram::say(const std::vector<std::uint8_t>& word) {
    // Samples are two bytes each. A word of 44100 bytes is 22050 samples; with 4410 samples (0.2
    // s) ahead of it the window is 26460 long and ends with the word.
    return say_samples(voice_test::in_window(word, kRate / 5, kRate / 5 + int(word.size() / 2)));
}

std::int64_t InstalledProgram::microphone_position() {
    return number_after(device_test::devicectl({"mic", "position"}).out, "position ");
}

bool InstalledProgram::recording() {
    DWORD value = 0;
    // A value that cannot be read counts as not recording.
    return os::reg_read_dword(kSettingsKey, u"Recording", value) && value == 1;
}

} // namespace system_bench

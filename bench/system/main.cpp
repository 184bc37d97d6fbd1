// The installed main program on its device, measured by hand: the time from its start to its
// first frame, its resident memory while it listens with 50 trained commands, and the time from
// the end of a spoken command to the start of the command's program. The device runs headless in
// a private root; figures are wall-clock times on this machine, so a busy machine shows in them.
// Run by hand: build/release/bin/system_bench [runs]
#include "bench/system/installed_program.h"
#include "bench/system/trained_set.h"

#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"
#include "tests/device/started_programs.h"

#include "app/document/document.h"

#include "foundation/registry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace system_bench {

namespace {

constexpr int kTrainedCommands = 50;
constexpr const char* kMainClass = "TegumarClass_Talkmesh";
constexpr const char* kListening = "turn_air_recording true\n";

std::string figure(double value, const char* unit) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(unit[0] == 'M' ? 1 : 0) << value << " " << unit;
    return out.str();
}

void print_spread(const std::string& what, std::vector<double> values, const char* unit) {
    std::cout << what << " (" << values.size() << " runs): ";
    if (values.empty()) {
        std::cout << "no figure\n";
        return;
    }
    std::sort(values.begin(), values.end());
    std::cout << "min " << figure(values.front(), unit) << ", median "
              << figure(values[values.size() / 2], unit) << ", max " << figure(values.back(), unit)
              << "\n";
}

bool main_window_listed() {
    for (const device_test::Listed& w : device_test::windows())
        if (w.class_name == kMainClass)
            return true;
    return false;
}

// VmRSS and VmHWM of a process, in MiB; zero when unknown.
struct Resident {
    double now = 0;
    double peak = 0;
};

Resident resident(int pid) {
    Resident r;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        const double kib = std::atof(line.c_str() + std::min(line.size(), std::size_t(6)));
        if (line.rfind("VmRSS:", 0) == 0)
            r.now = kib / 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            r.peak = kib / 1024;
    }
    return r;
}

void print_resident(const std::string& what, const Resident& r) {
    std::cout << what << ": VmRSS " << figure(r.now, "MiB") << ", VmHWM " << figure(r.peak, "MiB")
              << "\n";
}

// From the start to the first screenshot that differs from the empty screen.
void start_to_first_frame(InstalledProgram& device, int runs) {
    std::vector<double> listed, drawn;
    for (int run = 0; run < runs; ++run) {
        poll_until([] { return !main_window_listed(); }, std::chrono::milliseconds(10));
        const device_test::Picture empty = device_test::screenshot();
        const Clock::time_point start = Clock::now();
        device.start();
        bool seen = false;
        const bool shown = poll_until(
            [&] {
                if (!seen && (seen = main_window_listed()))
                    listed.push_back(milliseconds_between(start, Clock::now()));
                return seen && device_test::differing(device_test::screenshot(), empty) > 0;
            },
            std::chrono::milliseconds(1));
        if (shown)
            drawn.push_back(milliseconds_between(start, Clock::now()));
        if (run + 1 == runs)
            print_resident("resident memory with the main form, no commands",
                           resident(device.pid()));
        device.stop();
    }
    print_spread("start to main window listed", listed, "ms");
    print_spread("start to first frame", drawn, "ms");
}

// Rounds of the magic word, then a command; the time from the end of the command's words (the
// microphone's position, polled every 0.2 s) to the start of its program.
void command_to_execution(InstalledProgram& device, const TrainedSet& set, int rounds,
                          const std::string& what) {
    std::vector<double> times;
    int right = 0;
    for (int round = 0; round < rounds; ++round) {
        const TrainedCommand& command = set.commands[std::size_t(round) % set.commands.size()];
        device.say(set.magic_word);
        if (!poll_until(InstalledProgram::recording, std::chrono::milliseconds(10), 30)) {
            std::cerr << "the magic word opened no recognition\n";
            continue;
        }
        const std::size_t before = device_test::started().size();
        const std::int64_t end = device.say(command.spoken);
        if (end < 0)
            break;
        Clock::time_point said{}, started{};
        auto next_position_poll = Clock::now();
        std::vector<device_test::Started> list;
        const bool ran = poll_until(
            [&] {
                const Clock::time_point now = Clock::now();
                if (said == Clock::time_point{} && now >= next_position_poll) {
                    next_position_poll += std::chrono::milliseconds(200);
                    if (InstalledProgram::microphone_position() >= end)
                        said = now;
                }
                if (said == Clock::time_point{})
                    return false;
                list = device_test::started();
                if (list.size() <= before)
                    return false;
                started = Clock::now();
                return true;
            },
            std::chrono::milliseconds(10), 30);
        if (ran) {
            times.push_back(milliseconds_between(said, started));
            right += list.back().line == command.line;
        } else {
            std::cerr << "\"" << command.words << "\" started nothing\n";
        }
        // What ran is ended, so the next round begins with the program in front and listening.
        device_test::end_started_programs();
        if (!device.next_line(kListening, 30))
            std::cerr << "the program does not listen again\n";
    }
    print_spread("end of a spoken command to its program's start, " + what, times, "ms");
    std::cout << "  the spoken command was the one started in " << right << " of " << rounds
              << " rounds\n";
}

int run_all(int runs) {
    InstalledProgram device;
    if (!device.ok())
        return 1;
    start_to_first_frame(device, runs);

    const TrainedSet set = train_commands(device.root(), kTrainedCommands);
    if (set.commands.empty())
        return 1;
    device.start();
    if (!device.next_line(kListening)) {
        std::cerr << "the program does not listen\n";
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    print_resident("resident memory listening with " + std::to_string(set.commands.size()) +
                       " trained commands",
                   resident(device.pid()));

    command_to_execution(device, set, runs, "sounds on");
    device.stop();
    for (const char16_t* sound : {u"PlaySound", u"PlayCommands"})
        os::reg_write_dword(kSettingsKey, sound, 0);
    device.start();
    if (!device.next_line(kListening)) {
        std::cerr << "the program does not listen\n";
        return 1;
    }
    command_to_execution(device, set, runs, "sounds off");
    return 0;
}

} // namespace

} // namespace system_bench

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    return system_bench::run_all(runs);
}

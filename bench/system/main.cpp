// The installed main program on its device, measured by hand: the time from its start to its
// first frame, its resident memory while it listens with 50 trained commands, and the time from
// the end of a spoken command to the start of the command's program. The device runs headless in
// a private root; figures are wall-clock times on this machine, so a busy machine shows in them.
// Then, on a device with its shell, how often each process wakes and how much CPU it takes while
// the program listens all the time (bench/system/wakeups.h).
// Run by hand: build/release/bin/system_bench [runs] or system_bench wakeups [seconds]
#include "bench/system/installed_program.h"
#include "bench/system/measures.h"
#include "bench/system/trained_set.h"
#include "bench/system/wakeups.h"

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

bool main_window_listed() {
    for (const device_test::Listed& w : device_test::windows())
        if (w.class_name == kMainClass)
            return true;
    return false;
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

int run_wakeups(int seconds) {
    InstalledProgram device(true);
    if (!device.ok())
        return 1;
    const TrainedSet set = train_commands(device.root(), kTrainedCommands);
    if (set.commands.empty())
        return 1;
    return measure_wakeups(device, set, seconds) ? 0 : 1;
}

int run_all(int runs) {
    InstalledProgram device;
    if (!device.ok())
        return 1;
    start_to_first_frame(device, runs);

    const TrainedSet set = train_commands(device.root(), kTrainedCommands);
    if (set.commands.empty())
        return 1;
    if (!device.start_listening())
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(5));
    print_resident("resident memory listening with " + std::to_string(set.commands.size()) +
                       " trained commands",
                   resident(device.pid()));

    command_to_execution(device, set, runs, "sounds on");
    device.stop();
    for (const char16_t* sound : {u"PlaySound", u"PlayCommands"})
        os::reg_write_dword(kSettingsKey, sound, 0);
    if (!device.start_listening())
        return 1;
    command_to_execution(device, set, runs, "sounds off");
    return 0;
}

constexpr int kWakeupSeconds = 20;

} // namespace

} // namespace system_bench

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "wakeups")
        return system_bench::run_wakeups(argc > 2 ? std::max(1, std::atoi(argv[2]))
                                                  : system_bench::kWakeupSeconds);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (const int failed = system_bench::run_all(runs))
        return failed;
    return system_bench::run_wakeups(system_bench::kWakeupSeconds);
}

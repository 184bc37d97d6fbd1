// The installed main program and its device over a long run, measured by hand: the resident memory
// and open descriptors of both at the start, after listening for the magic word while speech is
// played again and again, and after rounds of spoken commands. Both should stay flat.
// Run by hand: build/release/bin/soak_bench [listening seconds (600)] [rounds (200)]
#include "bench/system/installed_program.h"
#include "bench/system/measures.h"
#include "bench/system/trained_set.h"

#include "tests/device/started_programs.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace system_bench {
namespace {

constexpr int kTrainedCommands = 10;

struct Figures {
    Resident device;
    Resident program;
};

Figures take_figures(const InstalledProgram& device, const std::string& when) {
    Figures f{resident(device.device_pid()), resident(device.pid())};
    print_resident("device, " + when, f.device);
    print_resident("program, " + when, f.program);
    return f;
}

void print_growth(const std::string& what, const Resident& from, const Resident& to, int rounds) {
    const double kib = (to.now - from.now) * 1024;
    std::cout << what << " grew " << figure(kib, "KiB");
    if (rounds > 0)
        std::cout << " (" << figure(kib / rounds, "KiB") << " a round)";
    std::cout << " and " << (to.descriptors - from.descriptors) << " descriptors\n";
}

// Words of the trained commands said one after another while the program listens for the magic
// word; a word taken for it opens a recognition, which is let end.
void listen_to_speech(InstalledProgram& device, const TrainedSet& set, int seconds) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    int said = 0, opened = 0;
    while (Clock::now() < end) {
        const TrainedCommand& command = set.commands[std::size_t(said++) % set.commands.size()];
        const std::int64_t until = device.say(command.spoken);
        if (until < 0)
            return;
        poll_until([&] { return InstalledProgram::microphone_position() >= until; },
                   std::chrono::milliseconds(100));
        if (InstalledProgram::recording()) {
            ++opened;
            device.next_line(kListening, 60);
        }
    }
    device_test::end_started_programs();
    std::cout << said << " words said while listening, " << opened << " taken for the magic word\n";
}

int run(int seconds, int rounds) {
    InstalledProgram device;
    if (!device.ok())
        return 1;
    const TrainedSet set = train_commands(device.root(), kTrainedCommands);
    if (set.commands.empty())
        return 1;
    if (!device.start_listening())
        return 1;
    // One round first, so what the first recognition makes for good is not counted as growth.
    command_to_execution(device, set, 1, "the first round");
    const Figures start = take_figures(device, "at the start");
    listen_to_speech(device, set, seconds);
    const Figures listened =
        take_figures(device, "after " + std::to_string(seconds) + " s of listening");
    command_to_execution(device, set, rounds, "soak");
    const Figures end = take_figures(device, "after " + std::to_string(rounds) + " rounds");
    print_growth("the device, listening,", start.device, listened.device, 0);
    print_growth("the program, listening,", start.program, listened.program, 0);
    print_growth("the device, in the rounds,", listened.device, end.device, rounds);
    print_growth("the program, in the rounds,", listened.program, end.program, rounds);
    return 0;
}

} // namespace
} // namespace system_bench

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 600;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    return system_bench::run(seconds, rounds);
}

/*
 * Takes figures from outside the measured processes and prints them: memory and descriptors come
 * from /proc, and the delay of a spoken command from polling the device. command_to_execution
 * collects one time per successful round and hands them to print_spread. Its rounds build on each
 * other: each needs the program listening, so each ends by closing what it started and waiting for
 * the listening line.
 */
#include "bench/system/measures.h"

#include "tests/device/started_programs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace system_bench {

std::string figure(double value, const char* unit) {
    std::ostringstream out;
    // The capital M picks out "MiB" for one decimal; "ms" and "KiB" get none. So 12.34 prints as
    // "12.3 MiB" or "12 ms".
    out << std::fixed << std::setprecision(unit[0] == 'M' ? 1 : 0) << value << " " << unit;
    return out.str();
}

void print_spread(const std::string& what, std::vector<double> values, const char* unit) {
    std::cout << what << " (" << values.size() << " runs): ";
    if (values.empty()) {
        std::cout << "no figure\n";
        return;
    }
    // Sorts the function's own copy. With an even number of values the median is the upper of the
    // middle two: of four, the third.
    std::sort(values.begin(), values.end());
    std::cout << "min " << figure(values.front(), unit) << ", median "
              << figure(values[values.size() / 2], unit) << ", max " << figure(values.back(), unit)
              << "\n";
}

Resident resident(int pid) {
    Resident r;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Both labels are six characters long, so the number begins after them: "VmRSS: 20480 kB"
        // gives 20480, shown as 20 MiB. The min keeps shorter lines within their string.
        const double kib = std::atof(line.c_str() + std::min(line.size(), std::size_t(6)));
        if (line.rfind("VmRSS:", 0) == 0)
            r.now = kib / 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            r.peak = kib / 1024;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
         !error && it != end; it.increment(error))
        ++r.descriptors;
    return r;
}

void print_resident(const std::string& what, const Resident& r) {
    std::cout << what << ": VmRSS " << figure(r.now, "MiB") << ", VmHWM " << figure(r.peak, "MiB")
              << ", " << r.descriptors << " open descriptors\n";
}

int command_to_execution(InstalledProgram& device, const TrainedSet& set, int rounds,
                         const std::string& what) {
    std::vector<double> times;
    int right = 0;
    for (int round = 0; round < rounds; ++round) {
        // Rounds beyond the set begin again at its first command; the set must not be empty, or
        // this divides by zero.
        const TrainedCommand& command = set.commands[std::size_t(round) % set.commands.size()];
        device.say(set.magic_word);
        if (!poll_until(InstalledProgram::recording, std::chrono::milliseconds(10), 30)) {
            std::cerr << "the magic word opened no recognition\n";
            continue;
        }
        // Counted before the command is spoken, so that a longer list means a new start.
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
                    // The position is asked for every 200 ms, while the lambda runs about every 10
                    // ms. The end of the words can therefore be noticed up to about 0.2 s late,
                    // which shortens the measured time by as much.
                    next_position_poll += std::chrono::milliseconds(200);
                    if (InstalledProgram::microphone_position() >= end)
                        said = now;
                }
                // Starts are looked for only once the end was noticed, so `started` is never
                // earlier than `said`.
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
            // The newest entry is compared with the command's expected line; a wrong program still
            // adds its time to the spread.
            right += list.back().line == command.line;
        } else {
            std::cerr << "\"" << command.words << "\" started nothing\n";
        }
        // What ran is ended, so the next round begins with the program in front and listening.
        device_test::end_started_programs(before);
        if (!device.next_line(kListening, 30))
            std::cerr << "the program does not listen again\n";
    }
    print_spread("end of a spoken command to its program's start, " + what, times, "ms");
    std::cout << "  the spoken command was the one started in " << right << " of " << rounds
              << " rounds\n";
    return right;
}

} // namespace system_bench

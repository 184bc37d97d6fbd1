#pragma once
// What the system benchmarks measure and how they print it: spreads of times, the resident memory
// and open descriptors of a process, and rounds of spoken commands on the installed program.
#include "bench/system/installed_program.h"
#include "bench/system/trained_set.h"

#include <string>
#include <vector>

namespace system_bench {

std::string figure(double value, const char* unit);
// Minimum, median and maximum of `values`.
void print_spread(const std::string& what, std::vector<double> values, const char* unit);

// VmRSS and VmHWM of a process, in MiB, and its open descriptors; zero when unknown.
struct Resident {
    double now = 0;
    double peak = 0;
    int descriptors = 0;
};
Resident resident(int pid);
void print_resident(const std::string& what, const Resident& r);

// Rounds of the magic word, then a command; prints the spread of the time from the end of the
// command's words (the microphone's position, polled every 0.2 s) to the start of its program,
// and answers how many rounds started the command spoken.
int command_to_execution(InstalledProgram& device, const TrainedSet& set, int rounds,
                         const std::string& what);

} // namespace system_bench

#pragma once
// What listening all the time costs the installed system: how often each process runs (its
// threads' runs, from the scheduler's statistics) and how much CPU it takes per second, over a
// fixed stretch of the scripted microphone — with the shell's Today screen in front, before the
// program starts, while it listens to silence and to speech, and while it is open but not
// listening.
#include "bench/system/installed_program.h"
#include "bench/system/trained_set.h"

#include <filesystem>
#include <optional>
#include <string>

namespace system_bench {

// The threads of a process as the scheduler counts them, summed.
struct Schedule {
    double cpu_ms = 0;
    double runs = 0;
};
Schedule schedule(int pid);
// One thread, from the schedstat file of its folder (/proc/PID/task/TID, /proc/thread-self);
// nothing when it cannot be read (the thread ended).
std::optional<Schedule> thread_schedule(const std::filesystem::path& thread);

// Runs the stretches on `device` (started with the shell) and prints, per process, runs per
// second and CPU milliseconds per second. False when a step failed (a message says what).
bool measure_wakeups(InstalledProgram& device, const TrainedSet& set, int seconds);

} // namespace system_bench

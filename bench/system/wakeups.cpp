#include "bench/system/wakeups.h"

#include "bench/system/callgrind_counter.h"
#include "bench/system/engine_cost.h"
#include "bench/system/instruction_counter.h"
#include "bench/system/wake_cost.h"

#include "app/document/command.h"

#include "tests/device/screen_picture.h"
#include "tests/device/shell_windows.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace system_bench {

namespace {

constexpr int kRate = 22050;
// The Talkmesh item is the first on the Today screen of a 240x320 Pocket PC: its magic-word
// switch, and the title strip's OK that brings the Today screen back.
constexpr const char* kMagicSwitch[] = {"tap", "188", "46"};
constexpr const char* kOk[] = {"tap", "215", "12"};

std::string front_class() {
    for (const device_test::Listed& w : device_test::windows())
        if (w.foreground)
            return w.class_name;
    return {};
}

int shell_pid() {
    for (const device_test::Listed& w : device_test::windows())
        if (w.class_name == "DesktopExplorerWindow")
            return std::atoi(w.pid.c_str());
    return -1;
}

bool tap(const char* const (&where)[3]) {
    return device_test::devicectl({where[0], where[1], where[2]}).exit_code == 0;
}

// OK on the program's page, again while the page stays in front: a program run under a profiler
// may show its page some seconds before it takes taps.
bool close_program_page() {
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (front_class() == "TegumarClass_Talkmesh" && !tap(kOk))
            return false;
        if (poll_until([] { return front_class() == "DesktopExplorerWindow"; },
                       std::chrono::milliseconds(20), 10))
            return true;
    }
    return false;
}

struct Process {
    const char* name;
    int pid;
    bool count_instructions = false;
    std::string callgrind_out{}; // set when the process runs under callgrind
};

// The instructions of one process over a stretch: callgrind's count when it runs under callgrind,
// else the processor's counters.
class StretchInstructions {
public:
    explicit StretchInstructions(const Process& p) {
        if (!p.callgrind_out.empty())
            callgrind_ = std::make_unique<CallgrindCounter>(p.pid, p.callgrind_out);
        else
            hardware_ = std::make_unique<InstructionCounter>(p.pid);
    }
    bool ok() const { return callgrind_ ? callgrind_->ok() : hardware_->ok(); }
    const std::string& error() const {
        return callgrind_ ? callgrind_->error() : hardware_->error();
    }
    CountedInstructions read() {
        if (callgrind_)
            return callgrind_->read();
        return {hardware_->read(), -1};
    }

private:
    std::unique_ptr<InstructionCounter> hardware_;
    std::unique_ptr<CallgrindCounter> callgrind_;
};

// One process over one stretch, per second.
struct Rates {
    double runs = 0;
    double cpu_ms = 0;
    double instructions = -1;        // -1: not counted
    double engine_instructions = -1; // the engine's part of them, under callgrind
};

// What the scheduler counts of one thread: its runs, and the switches away from it that it asked
// for (it waited) and that it did not (it was preempted).
struct ThreadRuns {
    std::string name;
    double runs = 0;
    double waits = 0;
    double preempted = 0;
    double cpu_ms = 0;
};

// Each thread of a process by thread id.
std::map<std::string, ThreadRuns> thread_runs(int pid) {
    std::map<std::string, ThreadRuns> runs;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
         it.increment(error)) {
        const std::optional<Schedule> scheduled = thread_schedule(it->path());
        if (!scheduled)
            continue;
        std::ifstream comm(it->path() / "comm");
        std::ifstream status(it->path() / "status");
        ThreadRuns entry;
        std::getline(comm, entry.name);
        entry.runs = scheduled->runs;
        entry.cpu_ms = scheduled->cpu_ms;
        for (std::string line; std::getline(status, line);) {
            const auto value = [&](const char* key, double& out) {
                if (line.rfind(key, 0) == 0)
                    out = std::atof(line.c_str() + std::strlen(key));
            };
            value("voluntary_ctxt_switches:", entry.waits);
            value("nonvoluntary_ctxt_switches:", entry.preempted);
        }
        runs[it->path().filename().string()] = entry;
    }
    return runs;
}

// Samples each process at the start and end of `seconds` and prints the rates and what their
// runs alone would cost at `wake_us` of CPU a bare wake; with SYSTEM_BENCH_THREADS set, each
// thread's runs too.
std::vector<Rates> measure(const std::string& what, const std::vector<Process>& processes,
                           int seconds, double wake_us) {
    const bool threads = std::getenv("SYSTEM_BENCH_THREADS") != nullptr;
    std::vector<Schedule> before;
    std::vector<std::map<std::string, ThreadRuns>> threads_before;
    std::vector<std::unique_ptr<StretchInstructions>> counters;
    for (const Process& p : processes) {
        before.push_back(schedule(p.pid));
        threads_before.push_back(thread_runs(p.pid));
        counters.push_back(p.count_instructions ? std::make_unique<StretchInstructions>(p)
                                                : nullptr);
    }
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = milliseconds_between(start, Clock::now()) / 1000;
    std::vector<Rates> rates;
    std::cout << what << " (" << seconds << " s):";
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const Schedule after = schedule(processes[i].pid);
        Rates r;
        r.runs = (after.runs - before[i].runs) / elapsed;
        r.cpu_ms = (after.cpu_ms - before[i].cpu_ms) / elapsed;
        if (counters[i] && counters[i]->ok()) {
            const CountedInstructions counted = counters[i]->read();
            if (counted.total >= 0)
                r.instructions = counted.total / elapsed;
            if (counted.engine >= 0)
                r.engine_instructions = counted.engine / elapsed;
        }
        std::cout << std::fixed << std::setprecision(1) << "  " << processes[i].name << " "
                  << r.runs << " runs/s " << std::setprecision(2) << r.cpu_ms << " ms/s";
        if (r.instructions >= 0)
            std::cout << " " << r.instructions / 1e6 << " M instructions/s";
        if (r.engine_instructions > 0)
            std::cout << " (its engine " << r.engine_instructions / 1e6
                      << " M: " << std::setprecision(1) << r.instructions / r.engine_instructions
                      << "x)";
        std::cout << ";";
        rates.push_back(r);
    }
    std::cout << "\n    their runs alone, at " << std::setprecision(0) << wake_us
              << " us a bare wake:";
    for (std::size_t i = 0; i < processes.size(); ++i)
        std::cout << std::setprecision(2) << "  " << processes[i].name << " "
                  << rates[i].runs * wake_us / 1e3 << " ms/s;";
    std::cout << "\n";
    for (std::size_t i = 0; i < processes.size(); ++i)
        if (counters[i] && !counters[i]->ok())
            std::cout << "    " << processes[i].name << ": " << counters[i]->error() << "\n";
    for (std::size_t i = 0; threads && i < processes.size(); ++i)
        for (const auto& [tid, entry] : thread_runs(processes[i].pid)) {
            const auto was = threads_before[i].find(tid);
            const ThreadRuns start = was == threads_before[i].end() ? ThreadRuns{} : was->second;
            const double runs = entry.runs - start.runs;
            if (runs > 0)
                std::cout << "    " << processes[i].name << " thread " << tid << " (" << entry.name
                          << "): " << std::setprecision(1) << runs / elapsed << " runs/s (waits "
                          << (entry.waits - start.waits) / elapsed << ", preempted "
                          << (entry.preempted - start.preempted) / elapsed << ") "
                          << std::setprecision(2) << (entry.cpu_ms - start.cpu_ms) / elapsed
                          << " ms/s\n";
        }
    return rates;
}

// The engine alone on the audio of a stretch, beside what the program cost while it heard it.
void compare_with_engine(const voice::VoiceTag& magic_word, const std::vector<std::uint8_t>& audio,
                         const Rates& program) {
    // The settings the benchmark trains with leave the normal sensitivity.
    const EngineCost engine = engine_cost(magic_word, 1.0, audio);
    std::cout << std::fixed << std::setprecision(3)
              << "    the engine alone on the same audio, in this process: "
              << engine.cpu_ms_per_second << " ms CPU per audio second";
    if (engine.cpu_ms_per_second > 0)
        std::cout << std::setprecision(1) << " (Talkmesh "
                  << program.cpu_ms / engine.cpu_ms_per_second << "x)";
    if (engine.instructions_per_second >= 0) {
        std::cout << std::setprecision(2) << ", " << engine.instructions_per_second / 1e6
                  << " M instructions";
        if (program.instructions >= 0 && engine.instructions_per_second > 0)
            std::cout << std::setprecision(1) << " (Talkmesh "
                      << program.instructions / engine.instructions_per_second << "x)";
    } else if (!engine.instructions_error.empty() && program.instructions >= 0) {
        std::cout << "; " << engine.instructions_error;
    }
    std::cout << "\n";
}

// Words that are neither the magic word nor a command, said one after another for `seconds`.
std::vector<std::uint8_t> speech(const test_support::TempDeviceRoot& root, int seconds) {
    const std::vector<std::uint8_t> sentence =
        spoken(root, "the weather was fine all week and the river ran slowly by the old mill");
    const std::vector<std::uint8_t> pause(std::size_t(kRate / 2) * 2, 0);
    std::vector<std::uint8_t> samples;
    while (samples.size() < std::size_t(kRate) * 2 * std::size_t(seconds + 2)) {
        samples.insert(samples.end(), sentence.begin(), sentence.end());
        samples.insert(samples.end(), pause.begin(), pause.end());
    }
    return samples;
}

} // namespace

Schedule schedule(int pid) {
    Schedule total;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
         it.increment(error)) {
        if (const std::optional<Schedule> thread = thread_schedule(it->path())) {
            total.cpu_ms += thread->cpu_ms;
            total.runs += thread->runs;
        }
    }
    return total;
}

std::optional<Schedule> thread_schedule(const std::filesystem::path& thread) {
    std::ifstream in(thread / "schedstat");
    double cpu_ns = 0, wait_ns = 0;
    Schedule s;
    if (!(in >> cpu_ns >> wait_ns >> s.runs))
        return std::nullopt;
    s.cpu_ms = cpu_ns / 1e6;
    return s;
}

bool measure_wakeups(InstalledProgram& device, const TrainedSet& set, int seconds) {
    (void)set;
    // The template the program listens with, as training stored it.
    const voice::VoiceTag magic_word = voice::VoiceTag::load(voice_tag_path(u"word"));
    if (magic_word.is_null()) {
        std::cerr << "the magic word's template did not load\n";
        return false;
    }
    const int shell = shell_pid();
    if (shell < 0) {
        std::cerr << "the device has no shell\n";
        return false;
    }
    const double wake_us = bare_wake_cpu_us();
    std::cout << std::fixed << std::setprecision(0)
              << "a thread that only sleeps costs this machine " << wake_us
              << " us of CPU per wake\n"
              << "runs (wake-ups) and CPU per second, the Today screen in front:\n";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    measure("  before Talkmesh starts", {{"device", device.device_pid()}, {"shell", shell}},
            seconds, wake_us);

    if (!device.start_listening())
        return false;
    // The Today screen comes back in front; the program listens on behind it.
    if (!poll_until([] { return front_class() == "TegumarClass_Talkmesh"; },
                    std::chrono::milliseconds(20)) ||
        !close_program_page()) {
        std::cerr << "the Today screen did not come back in front\n";
        return false;
    }
    device_test::devicectl({"sync"});
    // The states are confirmed by the program's log; a person listening all day has it off, so
    // the stretches are measured with it off unless SYSTEM_BENCH_LOG asks for it on.
    const bool log_off = std::getenv("SYSTEM_BENCH_LOG") == nullptr;
    std::cout << "  (the program's log is " << (log_off ? "off" : "on")
              << " while measuring; SYSTEM_BENCH_LOG=1 keeps it on)\n";
    if (log_off && !device.set_log(false))
        return false;
    const std::uintmax_t log_before = device.log_size();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::vector<Process> all{{"Talkmesh", device.pid(), true, device.callgrind_out()},
                                   {"device", device.device_pid()},
                                   {"shell", shell}};
    if (!device.callgrind_out().empty())
        std::cout << "  (Talkmesh runs under callgrind: its runs and CPU are callgrind's)\n";
    const Rates silent = measure("  listening, silence", all, seconds, wake_us).front();
    compare_with_engine(magic_word, std::vector<std::uint8_t>(std::size_t(kRate) * 2 * seconds, 0),
                        silent);
    const std::vector<std::uint8_t> sentences = speech(device.root(), seconds);
    if (device.say_samples(sentences) < 0)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Rates speaking = measure("  listening, speech", all, seconds, wake_us).front();
    device_test::devicectl({"mic", "clear"});
    compare_with_engine(
        magic_word,
        std::vector<std::uint8_t>(sentences.begin(), sentences.begin() + kRate * 2 * seconds),
        speaking);

    if (log_off) {
        if (device.log_size() != log_before) {
            std::cerr << "the program logged while its log was off\n";
            return false;
        }
        if (!device.set_log(true))
            return false;
    }
    // Its switch on the Today item turns listening off; the program stays open.
    if (!tap(kMagicSwitch) || !device.next_line("turn_air_recording false\n", 30)) {
        std::cerr << "the Today item's switch did not turn listening off\n";
        return false;
    }
    if (log_off && !device.set_log(false))
        return false;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    measure("  open, not listening", all, seconds, wake_us);
    return true;
}

} // namespace system_bench

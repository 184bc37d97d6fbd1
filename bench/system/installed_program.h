#pragma once
// The installed main program on a private device of its own: the device root, the device started
// headless, the program started and ended, its log, the scripted microphone and the programs the
// device has started.
#include "tests/device/device_harness.h"
#include "tests/support/temp_device_root.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace system_bench {

using Clock = std::chrono::steady_clock;

// The log line of a program that listens for the magic word.
inline constexpr const char* kListening = "turn_air_recording true\n";

// Polls `done` every `step` until it holds; false after `seconds` (a guard against a hang).
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds step,
                int seconds = 60);
double milliseconds_between(Clock::time_point from, Clock::time_point to);

class InstalledProgram {
public:
    // Installs the program in a new root and starts its device, headless, with the handheld's
    // shell when `shell` (waiting for its Today screen); `ok()` tells whether both worked.
    explicit InstalledProgram(bool shell = false);
    ~InstalledProgram();
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    bool ok() const { return ok_; }
    const test_support::TempDeviceRoot& root() const { return root_; }

    // Starts "\Program Files\Zarni\Talkmesh\Talkmesh.exe" with a fresh log; under callgrind
    // when SYSTEM_BENCH_CALLGRIND is set (valgrind needed), to count its instructions where the
    // processor has no counters.
    void start();
    // Starts it and waits until it listens for the magic word; false, with a message, if not.
    bool start_listening();
    // Ends it with SIGTERM and waits for its end, after the programs it started.
    void stop();
    bool running() const { return program_.has_value(); }
    // The process id of the program itself (its wrapper execs it).
    int pid() const;
    // The program's --callgrind-out-file when it runs under callgrind, else empty.
    const std::string& callgrind_out() const { return callgrind_out_; }
    // The process id of the device.
    int device_pid() const;
    // Waits for `line` in the log after the last line waited for.
    bool next_line(const std::string& line, int seconds = 60);
    // Switches the program's log (the "Log" setting, on from the start). Off: waits until the log
    // stops growing. On: waits until the program begins its new log, which `next_line` then reads
    // from its start. False, with a message, if the program does not follow.
    bool set_log(bool on);
    // The size of the program's log file in bytes (0 if there is none).
    std::uintmax_t log_size() const;

    // Queues the samples on the microphone; the sample position where they end, or -1.
    std::int64_t say_samples(const std::vector<std::uint8_t>& samples);
    // A word said after a short pause; the position where it ends, or -1.
    std::int64_t say(const std::vector<std::uint8_t>& word);
    // The microphone's sample position, or -1.
    static std::int64_t microphone_position();

    // The page records an utterance (its published "Recording" flag).
    static bool recording();

private:
    test_support::TempDeviceRoot root_;
    std::optional<device_test::RunningDevice> device_;
    std::optional<device_test::Child> program_;
    std::string callgrind_out_;
    std::size_t read_up_to_ = 0;
    int said_ = 0;
    bool ok_ = false;
};

} // namespace system_bench

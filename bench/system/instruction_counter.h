#pragma once
// Instructions executed in user space, from the processor's counters (perf_event_open): by every
// thread a process has when counting starts, or by the calling thread. Many virtual machines give
// no such counters; then nothing is counted and `error()` says why.
#include <string>
#include <vector>

namespace system_bench {

class InstructionCounter {
public:
    // Counts the threads of process `pid`; 0 counts the calling thread.
    explicit InstructionCounter(int pid);
    ~InstructionCounter();
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // Instructions since counting started; -1 when nothing is counted.
    double read() const;

private:
    std::vector<int> descriptors_;
    std::string error_;
};

} // namespace system_bench

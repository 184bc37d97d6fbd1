#pragma once
// Instructions of a program that runs under callgrind (system_bench with SYSTEM_BENCH_CALLGRIND
// set), for machines whose processors give no counters: callgrind counts every instruction the
// program executes in user space, in all its threads, whatever the machine's load. A copy by a
// repeated string instruction (rep movsb, which memcpy uses for large blocks) counts once per byte
// here, so copies weigh more than on a processor's counter. Counting starts at construction;
// `read()` takes what was counted since.
#include <string>

namespace system_bench {

struct CountedInstructions {
    double total = -1;  // the whole program; -1 when nothing was counted
    double engine = -1; // inside the listening engine's buffer handler
};

class CallgrindCounter {
public:
    // `out_file`: the program's --callgrind-out-file; its dumps are `out_file`.1, .2, ...
    CallgrindCounter(int pid, std::string out_file);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    CountedInstructions read();

private:
    int pid_;
    std::string out_file_;
    std::string error_;
};

} // namespace system_bench

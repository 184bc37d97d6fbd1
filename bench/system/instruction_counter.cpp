/*
 * Counts instructions through one perf_event_open descriptor per thread: the constructor opens
 * them, read() adds up their values and the destructor closes them. The thread list is taken once,
 * so threads created later are not counted. Either the counters stand or error_ is set and no
 * descriptor is kept.
 */
#include "bench/system/instruction_counter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace system_bench {
namespace {

int open_counter(int tid) {
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1; // what an unprivileged user may count
    attr.exclude_hv = 1;
    // The arguments after tid mean any processor, no event group and no flags. attr.disabled stays
    // 0, so counting begins with this call.
    return int(syscall(SYS_perf_event_open, &attr, tid, -1, -1, 0));
}

} // namespace

InstructionCounter::InstructionCounter(int pid) {
    std::vector<int> threads;
    if (pid == 0) {
        threads.push_back(0);
    } else {
        // The error_code overloads turn a process that is gone into an empty list instead of an
        // exception.
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        for (std::filesystem::directory_iterator it(tasks, error), end; !error && it != end;
             it.increment(error))
            threads.push_back(std::atoi(it->path().filename().c_str()));
        if (threads.empty())
            error_ = "process " + std::to_string(pid) + " has no threads to count";
    }
    for (int tid : threads) {
        const int fd = open_counter(tid);
        if (fd >= 0) {
            descriptors_.push_back(fd);
        } else if (errno != ESRCH) { // a thread that just ended is no failure
            error_ = std::string("no instruction counter (perf_event_open: ") +
                     std::strerror(errno) + ")";
            break;
        }
    }
    // A sum over some of the threads would pass for a low total, so one failure gives up the
    // counters already opened.
    if (!error_.empty()) {
        for (int fd : descriptors_)
            ::close(fd);
        descriptors_.clear();
    }
}

InstructionCounter::~InstructionCounter() {
    for (int fd : descriptors_)
        ::close(fd);
}

double InstructionCounter::read() const {
    if (!ok())
        return -1;
    double total = 0;
    for (int fd : descriptors_) {
        std::uint64_t value = 0;
        if (::read(fd, &value, sizeof value) == ssize_t(sizeof value))
            total += double(value);
    }
    return total;
}

} // namespace system_bench

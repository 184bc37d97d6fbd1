// GlobalMemoryStatus from the host's /proc/meminfo, saturated to the handheld's 32-bit sizes. The
// recorder asks for every buffer, so the file is read at most once a second.
#include "platform/memory.h"
#include "platform/memory_test_hooks.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::mutex& meminfo_lock() {
    static std::mutex lock;
    return lock;
}

std::string& meminfo_path() {
    static std::string path = "/proc/meminfo";
    return path;
}

constexpr std::chrono::seconds kMeminfoAge{1};

DWORD saturate(std::uint64_t bytes) {
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

struct Meminfo {
    std::uint64_t total = 0, free = 0, available = 0, buffers = 0, cached = 0;
    std::uint64_t swap_total = 0, swap_free = 0;
    bool has_available = false;
};

// The last reading, under meminfo_lock(); `valid` false makes the next call read the file.
struct MeminfoReading {
    Meminfo info;
    std::chrono::steady_clock::time_point when;
    bool valid = false;
};

MeminfoReading& last_reading() {
    static MeminfoReading reading;
    return reading;
}

// Values in the file are in kB ("MemTotal:  16318480 kB"); unknown lines are ignored.
Meminfo read_meminfo(const std::string& path) {
    Meminfo info;
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return info;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char name[64];
        unsigned long long kb = 0;
        if (std::sscanf(line, "%63[^:]: %llu", name, &kb) != 2)
            continue;
        const std::uint64_t bytes = kb > (UINT64_MAX >> 10) ? UINT64_MAX : kb << 10;
        if (!std::strcmp(name, "MemTotal"))
            info.total = bytes;
        else if (!std::strcmp(name, "MemFree"))
            info.free = bytes;
        else if (!std::strcmp(name, "MemAvailable"))
            info.available = bytes, info.has_available = true;
        else if (!std::strcmp(name, "Buffers"))
            info.buffers = bytes;
        else if (!std::strcmp(name, "Cached"))
            info.cached = bytes;
        else if (!std::strcmp(name, "SwapTotal"))
            info.swap_total = bytes;
        else if (!std::strcmp(name, "SwapFree"))
            info.swap_free = bytes;
    }
    std::fclose(file);
    return info;
}

std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Bytes of address space this process uses, from /proc/self/statm (pages).
std::uint64_t process_size() {
    FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file)
        return 0;
    unsigned long long pages = 0;
    if (std::fscanf(file, "%llu", &pages) != 1)
        pages = 0;
    std::fclose(file);
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status)
        return;
    Meminfo info;
    {
        std::lock_guard<std::mutex> guard(meminfo_lock());
        MeminfoReading& last = last_reading();
        const auto now = std::chrono::steady_clock::now();
        if (!last.valid || now - last.when >= kMeminfoAge) {
            last.info = read_meminfo(meminfo_path());
            last.when = now;
            last.valid = true;
        }
        info = last.info;
    }
    std::uint64_t available =
        info.has_available ? info.available : sum(sum(info.free, info.buffers), info.cached);
    if (available > info.total)
        available = info.total;

    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    status->dwMemoryLoad =
        info.total == 0 ? 0
                        : static_cast<DWORD>(100.0 * static_cast<double>(info.total - available) /
                                             static_cast<double>(info.total));
    status->dwTotalPhys = saturate(info.total);
    status->dwAvailPhys = saturate(available);
    status->dwTotalPageFile = saturate(info.swap_total);
    status->dwAvailPageFile = saturate(info.swap_free);

    rlimit limit{};
    std::uint64_t total_virtual = UINT64_MAX;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total_virtual = limit.rlim_cur;
    status->dwTotalVirtual = saturate(total_virtual);
    // Without a limit what is left saturates whatever the process uses.
    if (total_virtual == UINT64_MAX) {
        status->dwAvailVirtual = saturate(total_virtual);
    } else {
        const std::uint64_t used = process_size();
        status->dwAvailVirtual = saturate(total_virtual > used ? total_virtual - used : 0);
    }
}

void PlatformTest_UseMeminfo(const char* host_path) {
    std::lock_guard<std::mutex> guard(meminfo_lock());
    meminfo_path() = host_path ? host_path : "/proc/meminfo";
    last_reading().valid = false;
}

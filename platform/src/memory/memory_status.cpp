// GlobalMemoryStatus from the host's /proc/meminfo, saturated to the handheld's 32-bit sizes. The
// recorder asks for every buffer, so the file is read at most once a second.
#include "platform/memory.h"
#include "platform/memory_test_hooks.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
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

// One line "Name:  value kB"; unknown names and lines of another shape are ignored. The name is
// 1 to 63 characters up to the colon; the value is read as strtoull reads it.
void take_line(const char* line, Meminfo& info) {
    const char* colon = std::strchr(line, ':');
    if (!colon || colon == line || colon - line > 63)
        return;
    const std::string_view name(line, std::size_t(colon - line));
    char* after = nullptr;
    const unsigned long long kb = std::strtoull(colon + 1, &after, 10);
    if (after == colon + 1)
        return;
    const std::uint64_t bytes = kb > (UINT64_MAX >> 10) ? UINT64_MAX : kb << 10;
    if (name == "MemTotal")
        info.total = bytes;
    else if (name == "MemFree")
        info.free = bytes;
    else if (name == "MemAvailable")
        info.available = bytes, info.has_available = true;
    else if (name == "Buffers")
        info.buffers = bytes;
    else if (name == "Cached")
        info.cached = bytes;
    else if (name == "SwapTotal")
        info.swap_total = bytes;
    else if (name == "SwapFree")
        info.swap_free = bytes;
}

// Values in the file are in kB ("MemTotal:  16318480 kB"). The file is taken whole with plain
// reads and parsed in place: the recorder's thread pays for it once a second.
Meminfo read_meminfo(const std::string& path) {
    Meminfo info;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return info;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, std::size_t(n));
    }
    ::close(fd);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end < text.size())
            text[end] = '\0';
        take_line(text.c_str() + at, info);
        at = end + 1;
    }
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

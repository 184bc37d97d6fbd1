// The program log and the fatal report.
#include "foundation/log.h"

#include "foundation/critical_section.h"
#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/text.h"
#include "foundation/text_stream_file.h"

#include "platform/file.h"
#include "platform/kernel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace os {
namespace {

// The program log. A line is built from several writes; each thread gathers its fragments and
// the line reaches the file in one locked write at its "\n", so concurrent lines never mix. The
// file is kept below a size: when a line takes it past that, the log is moved aside (the one
// moved aside before goes) and a new one begins, so a log left on costs bounded room.
class Log : public liba::TextOStream {
public:
    explicit Log(const std::u16string& path)
        : path_(path), aside_(path.substr(0, path.size() - 4) + u".1.txt"),
          file_(std::make_unique<TextOStreamFile>(path_, 1)) {}
    void write(const char16_t* begin, const char16_t* end) override {
        Pending& pending = pending_line();
        if (pending.log != this) {
            pending.text.clear();
            pending.log = this;
        }
        pending.text.append(begin, end);
        const std::size_t line_end = pending.text.rfind(u'\n');
        if (line_end != std::u16string::npos)
            pending.write_out(line_end + 1);
        else if (pending.text.size() >= kLongestPending)
            pending.write_out(pending.text.size());
    }
    void flush() override {
        Pending& pending = pending_line();
        if (pending.log == this)
            pending.write_out(pending.text.size());
        ScopeLock guard(&lock_);
        if (file_)
            file_->flush();
    }
    // Closes the file; a writer still holding this stream writes nothing from now on.
    void retire() {
        ScopeLock guard(&lock_);
        file_.reset();
    }

private:
    // A text without a line end is written out once it is this long.
    static constexpr std::size_t kLongestPending = 4096;

    // Under the lock.
    void write_locked(const char16_t* begin, const char16_t* end) {
        if (!file_)
            return;
        file_->write(begin, end);
        written_ += std::uint64_t(end - begin) * 2;
        if (written_ < kLogLimitBytes)
            return;
        file_.reset();
        DeleteFileW(expand_path(aside_).c_str());
        MoveFileW(expand_path(path_).c_str(), expand_path(aside_).c_str());
        file_ = std::make_unique<TextOStreamFile>(path_, 1);
        written_ = 0;
    }

    // The calling thread's unfinished line; a thread that ends writes what it left.
    struct Pending {
        Log* log = nullptr;
        std::u16string text;
        void write_out(std::size_t count) {
            {
                ScopeLock guard(&log->lock_);
                log->write_locked(text.data(), text.data() + count);
            }
            text.erase(0, count);
        }
        ~Pending() {
            if (log && !text.empty())
                write_out(text.size());
        }
    };
    static Pending& pending_line() {
        thread_local Pending pending;
        return pending;
    }

    const std::u16string path_;
    const std::u16string aside_;
    CriticalSection lock_;
    std::unique_ptr<TextOStreamFile> file_; // under the lock; none once retired
    std::uint64_t written_ = 0;             // since the file began, under the lock
};

struct LogState {
    std::mutex lock;
    std::atomic<liba::TextOStream*> current{nullptr};
    std::atomic<bool> switched_on{false};
    // Streams replaced while the program runs stay alive: another thread may still write to one.
    std::vector<std::unique_ptr<liba::TextOStream>> streams;
};

LogState& state() {
    static LogState* s = new LogState; // never destroyed: threads may log during exit
    return *s;
}

// The switch as last read. A read is a registry query, too dear for every line of a program that
// listens all day, so the switch is read again only when this process has written the registry
// since, or once kSwitchRecheck has passed: another process's change shows within that time.
// Those re-reads go through the key kept open; it is opened by its path again after a write of
// this process and every kReopenAfter reads, so a registry that is another one now (another
// device root) is read within a second.
struct LogSwitch {
    static constexpr std::int64_t kSwitchRecheck = 200'000'000; // nanoseconds
    static constexpr int kReopenAfter = 5;
    std::mutex lock; // one reader at a time, so an older answer never lands after a newer one
    std::atomic<bool> on{false};
    std::atomic<std::uint64_t> writes_seen{~std::uint64_t{0}};
    std::atomic<std::int64_t> read_at{0};
    RegDwordPoll value{u"HKEY_CURRENT_USER\\Software\\Zarni", u"Log"}; // under the lock
    int reads_since_open = 0;                                          // under the lock
};

// Under the switch's lock.
bool read_log_switch(LogSwitch& s, bool wrote) {
    if (wrote || ++s.reads_since_open >= LogSwitch::kReopenAfter) {
        s.value.forget();
        s.reads_since_open = 0;
    }
    DWORD value = 0;
    if (!s.value.read(value))
        return false;
    return value != 0;
}

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool log_switch() {
    static LogSwitch* s = new LogSwitch; // never destroyed: threads may log during exit
    const auto fresh = [](std::uint64_t writes, std::int64_t now) {
        return writes == s->writes_seen.load(std::memory_order_acquire) &&
               now - s->read_at.load(std::memory_order_relaxed) < LogSwitch::kSwitchRecheck;
    };
    if (fresh(reg_writes(), now_ns()))
        return s->on.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> guard(s->lock);
    const std::uint64_t writes = reg_writes();
    if (fresh(writes, now_ns()))
        return s->on.load(std::memory_order_acquire);
    const bool on = read_log_switch(*s, writes != s->writes_seen.load(std::memory_order_relaxed));
    s->on.store(on, std::memory_order_release);
    s->read_at.store(now_ns(), std::memory_order_relaxed);
    s->writes_seen.store(writes, std::memory_order_release);
    return on;
}

} // namespace

liba::TextOStream& log_stream() {
    LogState& s = state();
    const bool on = log_switch();
    liba::TextOStream* current = s.current.load(std::memory_order_acquire);
    if (current && s.switched_on.load() == on)
        return *current;
    std::lock_guard<std::mutex> guard(s.lock);
    current = s.current.load(std::memory_order_acquire);
    if (current && s.switched_on.load() == on)
        return *current;
    if (current && s.switched_on)
        static_cast<Log*>(current)->retire(); // frees the file before a new log truncates it
    std::unique_ptr<liba::TextOStream> stream;
    if (on)
        stream = std::make_unique<Log>(u"/Temp/" + expand_path(u"%app_name%.txt"));
    else
        stream = std::make_unique<liba::TextOStreamEmpty>();
    s.switched_on.store(on);
    s.current.store(stream.get(), std::memory_order_release);
    s.streams.push_back(std::move(stream));
    return *s.streams.back();
}

namespace {
std::atomic<bool> g_reporting{false};
}

bool fatal_report_running() {
    return g_reporting.load();
}

void gluck(const char16_t* place, const char16_t* message) {
    g_reporting.store(true);
    // One write: a line that another thread logs meanwhile cannot split the report.
    using liba::operator<<;
    std::u16string line = u"Gluck: ";
    line << message << u" @ " << place << u"\n";
    liba::TextOStream& log = log_stream();
    log << line;
    log.flush();
    TerminateProcess(GetCurrentProcess(), kGluckExitCode);
    for (;;) {
    }
}

} // namespace os

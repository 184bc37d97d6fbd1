/*
 * Keeps track of which Today item's code is running, so that when it crashes or hangs the shell,
 * the next shell can learn its name. ItemCall and guarded_procedure() put the item's slot in
 * g_current around each call. A fatal signal, or the watching thread when an entry takes too long,
 * writes that slot's name to the marker file and the process ends.
 * take_item_that_ended_the_shell() opens the file, reads the name left there and starts both
 * watches, so it belongs before any item code runs.
 */
#include "device/programs/shell/today_guard.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace shell::today {
namespace {

// The names of items whose code may run: fixed slots, so a signal handler reads them safely.
constexpr int kSlots = 64;
// A slot is not changed once g_used counts it, which lets the signal handler and the watching
// thread read it without the lock.
char16_t g_names[kSlots][MAX_PATH];
std::atomic<int> g_used{0};
// The slot of the item whose code runs now, or -1.
std::atomic<int> g_current{-1};
// When the running entry began (steady clock, ms), or 0.
std::atomic<long long> g_entry_since{0};
// Opened ahead of time, so that a signal handler has only to write. While it is -1, leave_name()
// does nothing.
int g_marker = -1;

long long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

std::string marker_path() {
    const char* root = std::getenv("TALKMESH_DEVICE");
    return std::string(root ? root : ".") + "/.talkmesh/today-item-ended-shell";
}

// Finds the item's slot or takes the next free one; -1 when all kSlots are used. Names are cut to
// MAX_PATH - 1 characters.
int slot_of(const char16_t* item) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const int used = g_used.load();
    for (int i = 0; i < used; ++i)
        if (std::u16string_view(g_names[i]) == item)
            return i;
    if (used == kSlots)
        return -1;
    std::u16string_view name(item);
    name = name.substr(0, MAX_PATH - 1);
    std::memcpy(g_names[used], name.data(), name.size() * 2);
    g_names[used][name.size()] = u'\0';
    // Raised only after the name and its NUL are in place.
    g_used.store(used + 1);
    return used;
}

// Writes the running item's name for the next shell; async-signal-safe.
void leave_name() {
    const int slot = g_current.load();
    if (g_marker < 0 || slot < 0)
        return;
    std::size_t length = 0;
    while (length < MAX_PATH && g_names[slot][length])
        ++length;
    ssize_t written = ::pwrite(g_marker, g_names[slot], length * 2, 0);
    (void)written;
    ::fsync(g_marker);
}

// With the default action restored, raising the signal again still ends the process by that same
// signal.
void on_fault(int signal) {
    leave_name();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void watch_entries() {
    for (;;) {
        ::usleep(200 * 1000);
        const long long since = g_entry_since.load();
        // Checked every 200 ms, so an entry is ended up to about that much after kEntryLimitMs. A
        // zero means that no entry is being timed.
        if (since != 0 && now_ms() - since > kEntryLimitMs) {
            leave_name();
            static const char text[] = "shell: a Today item's entry did not return; the shell "
                                       "ends and starts again without it\n";
            ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
            (void)written;
            ::_exit(3);
        }
    }
}

std::map<HWND, WNDPROC>& procedures() {
    static std::map<HWND, WNDPROC> map;
    return map;
}
std::map<HWND, int>& window_items() {
    static std::map<HWND, int> map;
    return map;
}

LRESULT guarded_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto proc = procedures().find(window);
    if (proc == procedures().end())
        return DefWindowProcW(window, message, wparam, lparam);
    const WNDPROC original = proc->second;
    // A window's last message. The entries go now, so a new window given the same handle is not
    // taken for a guarded one; the original procedure was copied out above.
    if (message == WM_NCDESTROY) {
        procedures().erase(window);
        window_items().erase(window);
        return CallWindowProcW(original, window, message, wparam, lparam);
    }
    const int slot = window_items()[window];
    // Calls can nest: when item A's window sends to item B's, the slot goes from A to B and back
    // to A. No start time is set here, as only an ItemCall made for an entry is timed.
    const int outer = g_current.exchange(slot);
    const LRESULT result = CallWindowProcW(original, window, message, wparam, lparam);
    g_current.store(outer);
    return result;
}

} // namespace

std::u16string take_item_that_ended_the_shell() {
    std::u16string name;
    const std::string path = marker_path();
    g_marker = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g_marker >= 0) {
        char16_t buffer[MAX_PATH] = {};
        const ssize_t n = ::pread(g_marker, buffer, sizeof buffer - 2, 0);
        // The length is in bytes, so 10 bytes make a name of 5 characters. An empty file gives an
        // empty name.
        if (n > 0)
            name.assign(buffer, std::size_t(n) / 2);
        if (::ftruncate(g_marker, 0) != 0)
            name.clear(); // a name that cannot be cleared would be taken again and again
    }
    struct sigaction action {};
    action.sa_handler = on_fault;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(s, &action, nullptr);
    std::thread(watch_entries).detach();
    return name;
}

ItemCall::ItemCall(const char16_t* item, bool entry) : outer_(g_current.exchange(slot_of(item))) {
    // The clock starts after the slot is set, and the destructor stops it before putting the outer
    // slot back, so a time that runs belongs to this item's name.
    if (entry)
        g_entry_since.store(now_ms());
}

ItemCall::~ItemCall() {
    g_entry_since.store(0);
    g_current.store(outer_);
}

void guard_window(HWND window, const char16_t* item) {
    const int slot = slot_of(item);
    // A second guard on the same window would store guarded_procedure() as its own original and
    // call itself without end.
    if (slot < 0 || !window || procedures().count(window))
        return;
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    if (!original)
        return;
    // Both maps are filled before the procedure is swapped, so the first guarded message already
    // finds its original.
    procedures()[window] = original;
    window_items()[window] = slot;
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&guarded_procedure));
}

} // namespace shell::today

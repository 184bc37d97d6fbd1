/*
 * Opens paths relative to a fresh descriptor of the device root, so that the kernel, or a walk one
 * name at a time, keeps them below it. open_beneath chooses between the two and the other calls
 * build on it. They then query the descriptor they got instead of resolving the full path again.
 * Failures are reported through errno, which callers must read before another call changes it.
 */
#include "beneath.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Kernels without openat2 get a walk that follows no link at all: stricter, never wider.
std::atomic<bool> no_openat2{false};

int open_root() {
    return open(device_root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int openat2_beneath(int root, const char* relative, int flags, mode_t mode) {
    struct open_how how {};
    how.flags = static_cast<unsigned long long>(flags);
    // openat2 rejects a nonzero mode with EINVAL when the flags create nothing, whereas openat
    // ignores it.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    // EAGAIN means a rename or mount raced with the lookup and the kernel could not vouch for the
    // result, so the lookup is repeated.
    do {
        fd = syscall(SYS_openat2, root, relative, &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return static_cast<int>(fd);
}

// Opens each folder from the one before it. For "a//b" it enters "a", skips the empty name and
// opens "b" with the caller's flags.
int walk_beneath(int root, const std::string& relative, int flags, mode_t mode) {
    // A descriptor of its own, because the loop replaces it at each step while the caller keeps
    // root.
    UniqueFd folder(openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return -1;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        std::string name = relative.substr(start, slash - start);
        if (name == "." || name == "..") {
            // The same errno openat2 gives for an escape, so leaves_root recognises both.
            errno = EXDEV;
            return -1;
        }
        if (slash == std::string::npos)
            return openat(folder.get(), name.c_str(), flags | O_NOFOLLOW, mode);
        if (!name.empty()) {
            int next =
                openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0)
                return -1;
            folder.reset(next);
        }
        start = slash + 1;
    }
}

} // namespace

int open_beneath(const std::string& relative, int flags, mode_t mode) {
    UniqueFd root(open_root());
    if (root.get() < 0)
        return -1;
    flags |= O_CLOEXEC;
    // An empty path would fail with ENOENT; "." names the root itself.
    const char* path = relative.empty() ? "." : relative.c_str();
    if (!no_openat2.load(std::memory_order_relaxed)) {
        int fd = openat2_beneath(root.get(), path, flags, mode);
        // Only ENOSYS leads to the walk. Any other failure, such as EXDEV, is the final answer.
        if (fd >= 0 || errno != ENOSYS)
            return fd;
        // Relaxed order is enough, since the flag guards no other data; a thread that misses it
        // merely tries openat2 once more.
        no_openat2.store(true, std::memory_order_relaxed);
    }
    // Handled here because the walk refuses ".".
    if (relative.empty())
        return openat(root.get(), ".", flags, mode);
    return walk_beneath(root.get(), relative, flags, mode);
}

std::string relative_parent(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// The entry itself need not exist, only its folder. The root has no parent to open and gives
// EACCES.
bool open_parent_beneath(const std::string& relative, BeneathEntry& out) {
    if (relative.empty()) {
        errno = EACCES;
        return false;
    }
    int fd = open_beneath(relative_parent(relative), O_PATH | O_DIRECTORY);
    if (fd < 0)
        return false;
    out.folder.reset(fd);
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is the name.
    out.name = relative.substr(relative.rfind('/') + 1);
    return true;
}

bool stat_beneath(const std::string& relative, struct stat& st) {
    UniqueFd fd(open_beneath(relative, O_PATH));
    return fd.get() >= 0 && fstat(fd.get(), &st) == 0;
}

bool read_entry_beneath(const std::string& relative, HostEntry& entry) {
    UniqueFd fd(open_beneath(relative, O_PATH));
    return fd.get() >= 0 && read_entry(fd.get(), entry);
}

bool vanished_beneath(const std::string& relative) {
    const int saved = errno;
    BeneathEntry entry;
    struct stat st;
    const bool missing =
        !open_parent_beneath(relative, entry) ||
        fstatat(entry.folder.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    // A missing parent folder counts as gone too, but a failure such as EACCES does not, as the
    // entry may still be there.
    const bool gone = missing && errno == ENOENT;
    errno = saved;
    return gone;
}

bool leaves_root(int error) {
    return error == EXDEV || error == ELOOP;
}

} // namespace platform

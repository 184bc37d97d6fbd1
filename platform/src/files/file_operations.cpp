// Whole-file operations: delete, move, copy and attributes.
#include "beneath.h"
#include "file_object.h"
#include "host_files.h"
#include "share_locks.h"
#include "storage_cards.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The path changed under the operation; it looks again.
constexpr DWORD kLookAgain = 0xFFFFFFFFu;
// Each retry starts again from map_path, so a path that keeps changing is resolved afresh up to 16
// times before the call ends with ERROR_SHARING_VIOLATION.
constexpr int kAttempts = 16;

// Inode numbers are unique only within one device, so both fields must match. Paths are not
// compared, because a path can come to name another file while a descriptor still holds the old
// one.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Runs `change` (unlink, rename) on a file no handle holds, with the file's gate held so that no
// opener slips in between the test and the change. Returns ERROR_SUCCESS, an error, or kLookAgain.
DWORD change_unheld_file(const std::string& host, const std::function<int()>& change) {
    // O_NONBLOCK keeps the open from hanging when the path names a FIFO.
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool writable = true;
    int fd = open_beneath(host, flags | O_RDWR);
    // A read-only file, a read-only volume or a running program refuses O_RDWR but may still open
    // for reading. `writable` records which open succeeded, since the gate depends on it.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
        writable = false;
        fd = open_beneath(host, flags | O_RDONLY);
    }
    if (fd < 0) {
        // The entry went away after the caller mapped it, so the caller has to map the path again
        // instead of reporting an error.
        if (errno == ENOENT && vanished_beneath(host))
            return kLookAgain;
        if (errno != EACCES)
            return error_from_errno(errno);
        // Nothing can hold a file that cannot be opened at all.
        return change() == 0 ? ERROR_SUCCESS : error_from_errno(errno);
    }
    // Declared before the gate, so the gate is destroyed first, while the descriptor is still
    // open.
    UniqueFd holder(fd);
    ShareGate gate(fd, writable);
    // On a file system without lock support the operation goes ahead; any other gate failure ends
    // it.
    if (!gate.ok() && !locks_unsupported(errno))
        return error_from_errno(errno);
    struct stat opened, now;
    // The open may have caught a file that was unlinked or replaced before the gate was taken.
    // Testing its holders would then say nothing about the file now at the path, so device and
    // inode are compared first.
    if (fstat(fd, &opened) != 0 || !stat_beneath(host, now) || !same_file(opened, now))
        return kLookAgain;
    // A holder is a final answer, not a reason to look again: the caller gets
    // ERROR_SHARING_VIOLATION at once.
    switch (check_no_other_holder(fd)) {
    case ShareResult::granted:
        break;
    case ShareResult::violation:
        return ERROR_SHARING_VIOLATION;
    case ShareResult::failed:
        return error_from_errno(errno);
    }
    // The gate and descriptor are still alive here and end only after `change` has run. `change`
    // follows the system call convention: 0 for success, otherwise nonzero with the reason in
    // errno.
    return change() == 0 ? ERROR_SUCCESS : error_from_errno(errno);
}

// Turns an error code into the BOOL convention. Success leaves the last error untouched.
// kLookAgain must not reach this function, as it would be stored as if it were a real error.
BOOL result(DWORD error) {
    if (error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

// The root's relative path is empty, so it has no parent entry through which it could be renamed.
bool is_root(const HostPath& path) {
    return path.relative.empty();
}

// Renames without replacing an existing entry (EEXIST when one is there), or replacing it.
int rename_entry(const BeneathEntry& from, const BeneathEntry& to, bool replace) {
    // Both sides are a folder descriptor plus a single name, so the folders in the paths are not
    // resolved a second time.
    const int from_dir = from.folder.get(), to_dir = to.folder.get();
    if (replace)
        return renameat(from_dir, from.name.c_str(), to_dir, to.name.c_str());
    // The kernel tests and renames in one step here, so a target that appears at the last moment
    // is not overwritten.
    if (renameat2(from_dir, from.name.c_str(), to_dir, to.name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL comes from a file system that lacks the flag and ENOSYS from a kernel that lacks the
    // call. Other failures, EEXIST among them, go back to the caller with errno intact.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // File systems without RENAME_NOREPLACE: test, then rename.
    struct stat st;
    // The link itself is examined, so a link that leads nowhere still counts as an existing entry.
    if (fstatat(to_dir, to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from_dir, from.name.c_str(), to_dir, to.name.c_str());
}

DWORD copy_contents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return error_from_errno(errno, ERROR_READ_FAULT);
        }
        if (n == 0)
            return ERROR_SUCCESS;
        // write may take less than it was given. If 65536 bytes were read and the first write
        // takes 40000, the next starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return error_from_errno(errno, ERROR_WRITE_FAULT);
            }
            done += w;
        }
    }
}

} // namespace
} // namespace platform

using namespace platform;

BOOL DeleteFileW(LPCWSTR path) {
    if (!path)
        return result(ERROR_INVALID_PARAMETER);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::optional<HostPath> mapped = map_path(path);
        if (!mapped)
            return FALSE;
        if (!mapped->exists)
            return result(missing_error(*mapped));
        const std::string& host = mapped->relative;
        struct stat st;
        if (!stat_beneath(host, st)) {
            if (errno == ENOENT && vanished_beneath(host))
                continue;
            return result(error_from_errno(errno));
        }
        // On the host, unlinking depends on the folder's permissions and not on the file's own, so
        // the read-only rule has to be tested here.
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))
            return result(ERROR_ACCESS_DENIED);
        BeneathEntry entry;
        if (!open_parent_beneath(host, entry))
            return result(error_from_errno(errno));
        DWORD error = change_unheld_file(
            host, [&] { return unlinkat(entry.folder.get(), entry.name.c_str(), 0); });
        if (error != kLookAgain)
            return result(error);
    }
    return result(ERROR_SHARING_VIOLATION);
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    if (!from || !to)
        return result(ERROR_INVALID_PARAMETER);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::optional<HostPath> source = map_path(from);
        if (!source)
            return FALSE;
        if (!source->exists)
            return result(missing_error(*source));
        std::optional<HostPath> target = map_path(to);
        if (!target)
            return FALSE;
        if (!target->parent_exists)
            return result(ERROR_PATH_NOT_FOUND);
        // This must come before the parents are opened below, since the root has none beneath
        // itself.
        if (is_root(*source) || is_root(*target))
            return result(ERROR_ACCESS_DENIED);
        const std::string& host = source->relative;
        struct stat st;
        if (!stat_beneath(host, st)) {
            if (errno == ENOENT && vanished_beneath(host))
                continue;
            return result(error_from_errno(errno));
        }
        std::string destination = target->relative;
        if (target->exists) {
            // The same entry under another case: a rename that only changes the case.
            struct stat existing;
            // An existing target is accepted only when it is the source itself; any other entry is
            // left alone.
            if (!stat_beneath(target->relative, existing) || !same_file(existing, st))
                return result(ERROR_ALREADY_EXISTS);
            // The mapped target carries the spelling found on the host, so the last component is
            // taken from the caller's text. Moving "\Docs\readme.txt" to "\Docs\README.TXT" gives
            // the destination "Docs/README.TXT". If that equals the source's present name, nothing
            // is left to do.
            const std::string parent = relative_parent(target->relative);
            const std::string name = to_utf8(last_component(to));
            destination = parent.empty() ? name : parent + "/" + name;
            if (destination == host)
                return TRUE;
        }
        BeneathEntry old_entry, new_entry;
        if (!open_parent_beneath(host, old_entry) || !open_parent_beneath(destination, new_entry))
            return result(error_from_errno(errno));
        // Folders skip the holder test and are renamed directly, never replacing anything.
        if (S_ISDIR(st.st_mode)) {
            if (rename_entry(old_entry, new_entry, false) != 0)
                return result(errno == EEXIST ? ERROR_ALREADY_EXISTS : error_from_errno(errno));
            return TRUE;
        }
        // Replacing is allowed only when the target exists, and by now that can only be the source
        // under another spelling. A target created since the lookup therefore gives an error
        // instead of being overwritten.
        DWORD error = change_unheld_file(
            host, [&] { return rename_entry(old_entry, new_entry, target->exists); });
        if (error == ERROR_FILE_EXISTS)
            error = ERROR_ALREADY_EXISTS;
        if (error != kLookAgain)
            return result(error);
    }
    return result(ERROR_SHARING_VIOLATION);
}

BOOL DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source) {
    if (!destination || !source)
        return result(ERROR_INVALID_PARAMETER);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::optional<HostPath> from = map_path(source);
        if (!from)
            return FALSE;
        std::optional<HostPath> to = map_path(destination);
        if (!to)
            return FALSE;
        if (!from->exists)
            return result(missing_error(*from));
        // Unlike MoveFileW, this call needs an existing destination, because it replaces that
        // file.
        if (!to->exists)
            return result(missing_error(*to));
        if (is_root(*from) || is_root(*to))
            return result(ERROR_ACCESS_DENIED);
        struct stat source_st, target_st;
        if (!stat_beneath(from->relative, source_st) || !stat_beneath(to->relative, target_st)) {
            if (errno == ENOENT &&
                (vanished_beneath(from->relative) || vanished_beneath(to->relative)))
                continue;
            return result(error_from_errno(errno));
        }
        // Only the target's read-only attribute matters, as its contents are the ones lost.
        if (S_ISDIR(source_st.st_mode) || S_ISDIR(target_st.st_mode) ||
            !(target_st.st_mode & S_IWUSR))
            return result(ERROR_ACCESS_DENIED);
        if (same_file(source_st, target_st))
            return result(ERROR_ACCESS_DENIED);
        BeneathEntry old_entry, new_entry;
        if (!open_parent_beneath(from->relative, old_entry) ||
            !open_parent_beneath(to->relative, new_entry))
            return result(error_from_errno(errno));
        // Neither file may be held: the target's gate is taken around the source's.
        DWORD inner = ERROR_SUCCESS;
        // The inner call gates the source and renames while the outer call still holds the
        // target's gate. Its result is kept in `inner`, because the outer call sees only 0 or -1.
        DWORD error = change_unheld_file(to->relative, [&] {
            inner = change_unheld_file(from->relative,
                                       [&] { return rename_entry(old_entry, new_entry, true); });
            return inner == ERROR_SUCCESS ? 0 : -1;
        });
        // When the inner step failed, the outer call has merely translated errno, so the inner
        // code takes its place. A source held elsewhere thus reports ERROR_SHARING_VIOLATION, and
        // an inner kLookAgain restarts the loop.
        if (error != ERROR_SUCCESS && error != kLookAgain && inner != ERROR_SUCCESS)
            error = inner;
        if (error == kLookAgain)
            continue;
        // The new name lasts a power loss too.
        if (error == ERROR_SUCCESS)
            fsync(new_entry.folder.get());
        return result(error);
    }
    return result(ERROR_SHARING_VIOLATION);
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL fail_if_exists) {
    if (!from || !to)
        return result(ERROR_INVALID_PARAMETER);
    bool existed = false;
    std::shared_ptr<FileObject> source =
        open_file(from, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, existed);
    if (!source)
        return FALSE;
    struct stat st;
    // The times are read before copying starts, so reading the source cannot alter the values to
    // be restored.
    if (fstat(source->fd, &st) != 0)
        return result(error_from_errno(errno));
    // A share mode of 0 keeps other openers out until the copy is finished. open_file truncates
    // only after its locks are granted, so a target in use keeps its contents.
    std::shared_ptr<FileObject> target =
        open_file(to, GENERIC_WRITE, 0, fail_if_exists ? CREATE_NEW : CREATE_ALWAYS, existed);
    if (!target)
        return FALSE;
    DWORD error = copy_contents(source->fd, target->fd);
    if (error != ERROR_SUCCESS)
        return result(error);
    // A copy keeps the original's last write time and its read-only attribute.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(target->fd, times);
    // This comes after the contents and times because writing would move the last write time
    // again. The open descriptor is unaffected by the new mode. The copy keeps its own permissions
    // minus the write bits, so 0644 becomes 0444.
    if (!(st.st_mode & S_IWUSR)) {
        struct stat copied;
        if (fstat(target->fd, &copied) == 0)
            fchmod(target->fd, copied.st_mode & 07777 & ~mode_t(0222));
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped)
        return INVALID_FILE_ATTRIBUTES;
    HostEntry entry;
    if (!mapped->exists || !read_entry_beneath(mapped->relative, entry)) {
        // errno is consulted only when the path was found, as only then did read_entry_beneath run
        // and set it. An entry that leads out of the root is refused, not reported missing.
        SetLastError(mapped->exists && leaves_root(errno) ? ERROR_ACCESS_DENIED
                                                          : missing_error(*mapped));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (entry.directory && is_storage_card(mapped->path))
        entry.attributes |= FILE_ATTRIBUTE_TEMPORARY;
    return entry.attributes;
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    if (!path)
        return result(ERROR_INVALID_PARAMETER);
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped)
        return FALSE;
    if (!mapped->exists)
        return result(missing_error(*mapped));
    // O_PATH needs no read or write permission on the file itself, so attributes can be changed on
    // a file that cannot be opened normally.
    UniqueFd file(open_beneath(mapped->relative, O_PATH));
    struct stat st;
    if (file.get() < 0 || fstat(file.get(), &st) != 0)
        return result(leaves_root(errno) ? ERROR_ACCESS_DENIED : missing_error(*mapped));
    // A file's read-only attribute is kept in its permission bits and its hidden attribute
    // beside them; the others have no meaning on this file system.
    if (!S_ISREG(st.st_mode))
        return TRUE;
    set_hidden(file.get(), (attributes & FILE_ATTRIBUTE_HIDDEN) != 0);
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, while lifting it gives back only the owner's: 0644
    // becomes 0444, and 0444 becomes 0644. The owner's bit is the one the other calls test.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    // The file found beneath the root is changed through its descriptor, never by path again.
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(file.get());
    // fchmod does not accept an O_PATH descriptor, which is why the mode is changed through the
    // descriptor's /proc entry.
    if (chmod(by_descriptor.c_str(), mode) != 0)
        return result(error_from_errno(errno));
    return TRUE;
}

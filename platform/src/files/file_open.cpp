// Opening and creating files with the handheld's creation rules and share modes.
#include "beneath.h"
#include "file_object.h"
#include "host_files.h"
#include "share_locks.h"

#include <cerrno>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A path that changes under an open (deleted, replaced, created by another) is looked at again;
// after this many changes in a row the open gives up.
constexpr int kAttempts = 16;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::shared_ptr<FileObject> fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

FileObject::~FileObject() {
    close(fd);
}

std::shared_ptr<FileObject> open_file(std::u16string_view path, DWORD access, DWORD share,
                                      DWORD creation, bool& existed) {
    existed = false;
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING ||
        (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
        return fail(ERROR_INVALID_PARAMETER);
    const bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::optional<HostPath> mapped = map_path(path);
        if (!mapped)
            return nullptr;
        const std::string& host = mapped->relative;
        const bool create = !mapped->exists;
        if (create) {
            if (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING)
                return fail(missing_error(*mapped));
            if (!mapped->parent_exists)
                return fail(ERROR_PATH_NOT_FOUND);
        } else {
            // The lookup's own status serves, taken a moment ago; the open below is checked
            // against what the path holds after its locks, as before.
            struct stat st;
            if (mapped->status) {
                st = *mapped->status;
            } else if (!stat_beneath(host, st)) {
                if (errno == ENOENT && vanished_beneath(host))
                    continue;
                return fail(error_from_errno(errno));
            }
            if (S_ISDIR(st.st_mode))
                return fail(ERROR_ACCESS_DENIED);
            if (creation == CREATE_NEW)
                return fail(ERROR_FILE_EXISTS);
            const bool read_only = !(st.st_mode & S_IWUSR);
            if (read_only && ((access & GENERIC_WRITE) || truncates))
                return fail(ERROR_ACCESS_DENIED);
        }

        // The descriptor is opened for reading and writing whenever possible, because locks of
        // either kind need it; the handle's own access is enforced by the calls that use it.
        const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT | O_EXCL : 0);
        // A program is any ".exe" file on the handheld: one created here can be started. A
        // descriptor open for writing keeps the host from starting it, so a program's file is
        // opened for writing only by a handle that writes (a running program holds its own).
        const bool program =
            host.size() > 4 && strcasecmp(host.c_str() + host.size() - 4, ".exe") == 0;
        bool writable = !program || create || (access & GENERIC_WRITE);
        int fd = writable ? open_beneath(host, base | O_RDWR, program ? 0777 : 0666)
                          : open_beneath(host, base | O_RDONLY);
        if (fd < 0 && !create && !(access & GENERIC_WRITE) &&
            (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
            writable = false;
            fd = open_beneath(host, base | O_RDONLY);
        }
        if (fd < 0) {
            if ((create && errno == EEXIST) ||
                (!create && errno == ENOENT && vanished_beneath(host)))
                continue;
            return fail(error_from_errno(errno));
        }
        UniqueFd holder(fd);
        struct stat opened;
        if (fstat(fd, &opened) != 0)
            return fail(error_from_errno(errno));
        if (!S_ISREG(opened.st_mode))
            return fail(ERROR_ACCESS_DENIED);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

        switch (take_share_locks(fd, writable, access, share)) {
        case ShareResult::granted:
            break;
        case ShareResult::violation:
            return fail(ERROR_SHARING_VIOLATION);
        case ShareResult::failed:
            return fail(error_from_errno(errno));
        }

        // The path may have been deleted or replaced between the open and the locks.
        struct stat now;
        if (!stat_beneath(host, now) || !same_file(now, opened))
            continue;

        if (!create && truncates && ftruncate(fd, 0) != 0)
            return fail(error_from_errno(errno, ERROR_WRITE_FAULT));
        existed = !create;
        return std::make_shared<FileObject>(holder.release(), access);
    }
    return fail(ERROR_SHARING_VIOLATION);
}

} // namespace platform

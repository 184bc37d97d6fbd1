// Folders: creating and removing them, and the free space of the volume that holds one.
#include "beneath.h"
#include "free_space_limit.h"
#include "host_files.h"

#include <algorithm>
#include <fcntl.h>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace platform;

// The security attributes are ignored.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped)
        return FALSE;
    if (mapped->exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!mapped->parent_exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    BeneathEntry entry;
    // The folder may be created, or its parent removed, after the lookup above. mkdirat's errno is
    // therefore mapped to the same errors that the early checks give. The process umask narrows
    // the 0777 mode.
    if (!open_parent_beneath(mapped->relative, entry) ||
        mkdirat(entry.folder.get(), entry.name.c_str(), 0777) != 0) {
        SetLastError(errno == EEXIST   ? ERROR_ALREADY_EXISTS
                     : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                       : error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<HostPath> mapped = map_path(path);
    if (!mapped)
        return FALSE;
    struct stat st;
    if (!mapped->exists || !stat_beneath(mapped->relative, st)) {
        // errno is meaningful only when the path was found and stat_beneath then failed.
        SetLastError(mapped->exists && leaves_root(errno) ? ERROR_ACCESS_DENIED
                                                          : missing_error(*mapped));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    BeneathEntry entry;
    // The root has an empty relative path and cannot be removed.
    if (mapped->relative.empty() || !open_parent_beneath(mapped->relative, entry)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // AT_REMOVEDIR removes only an empty folder, so no separate emptiness test is needed and
    // entries added at the last moment are not lost.
    if (unlinkat(entry.folder.get(), entry.name.c_str(), AT_REMOVEDIR) != 0) {
        SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER free_to_caller, PULARGE_INTEGER total,
                         PULARGE_INTEGER total_free) {
    // A null path asks about the volume that holds the root.
    std::optional<HostPath> mapped = map_path(path ? path : u"\\");
    if (!mapped)
        return FALSE;
    if (!mapped->exists) {
        SetLastError(missing_error(*mapped));
        return FALSE;
    }
    // O_PATH is enough to query the volume and needs no read permission on the folder.
    UniqueFd folder(open_beneath(mapped->relative, O_PATH));
    struct statvfs volume;
    if (folder.get() < 0 || fstatvfs(folder.get(), &volume) != 0) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    // The block counts are in units of f_frsize; f_bsize stands in when that is zero.
    const ULONGLONG unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    const ULONGLONG limit = free_space_limit();
    // Each output is optional. f_bavail leaves out blocks reserved for privileged users, while
    // f_bfree counts them. Both are capped by the limit, but the total is not: 1000000 free blocks
    // of 4096 bytes under a limit of 1000000000 report 1000000000, not 4096000000.
    if (free_to_caller)
        free_to_caller->QuadPart = std::min(ULONGLONG(volume.f_bavail) * unit, limit);
    if (total)
        total->QuadPart = ULONGLONG(volume.f_blocks) * unit;
    if (total_free)
        total_free->QuadPart = std::min(ULONGLONG(volume.f_bfree) * unit, limit);
    return TRUE;
}

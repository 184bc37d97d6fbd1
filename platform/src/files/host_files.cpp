/*
 * Translates host file facts into the handheld's form: errno values become error codes, statx
 * results become a HostEntry, and an entry with a name becomes a find record. read_entry takes a
 * snapshot of an open descriptor, converts it, then adds the hidden flag from an extended
 * attribute. Most path helpers work on text alone, but missing_error probes the parent folder to
 * choose between two errors.
 */
#include "host_files.h"
#include "beneath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

void fill_from_statx(const struct statx& st, HostEntry& entry) {
    const mode_t mode = st.stx_mode;
    entry.directory = S_ISDIR(mode);
    entry.regular = S_ISREG(mode);
    entry.attributes = entry.directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts, so mode 0464 is still read-only although the group may
    // write.
    if (!(mode & S_IWUSR))
        entry.attributes |= FILE_ATTRIBUTE_READONLY;
    entry.size = entry.directory ? 0 : st.stx_size;
    entry.write = filetime_from(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    entry.access = filetime_from(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    // Not every file system keeps a birth time; the last write is the best stand-in then.
    entry.creation = (st.stx_mask & STATX_BTIME)
                         ? filetime_from(st.stx_btime.tv_sec, st.stx_btime.tv_nsec)
                         : entry.write;
}

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;

} // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0)
        close(fd_);
}

// The held descriptor is closed before the new one is stored, so `fd` must not be the one already
// held.
void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

DWORD error_from_errno(int error, DWORD fallback) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return fallback;
    }
}

DWORD missing_error(const HostPath& path) {
    if (!path.parent_exists)
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    // The parent must also be a folder: a path that runs through a regular file counts as a
    // missing path, not a missing file.
    if (!stat_beneath(relative_parent(path.relative), st) || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

FILETIME filetime_from(std::int64_t seconds, std::int64_t nanoseconds) {
    std::int64_t since_1601 = seconds + kSecondsFrom1601To1970;
    std::uint64_t ticks = 0;
    // A negative value would wrap to a huge tick count when made unsigned, so it stays 0. Second 0
    // of 1970 with 250 ns gives 116444736000000002 ticks.
    if (since_1601 >= 0)
        ticks = std::uint64_t(since_1601) * 10'000'000u + std::uint64_t(nanoseconds / 100);
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

bool read_entry(int fd, HostEntry& entry) {
    struct statx st;
    // AT_EMPTY_PATH makes statx describe the descriptor itself, so renaming the file after it was
    // opened cannot redirect the query.
    if (statx(fd, "", AT_EMPTY_PATH, kStatxMask, &st) != 0)
        return false;
    fill_from_statx(st, entry);
    if (entry.regular && is_hidden(fd))
        entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
    return true;
}

namespace {

// The hidden attribute lives in an extended attribute of the file; a file system without them
// keeps no file hidden.
constexpr char kHiddenName[] = "user.talkmesh.hidden";

// Works for O_PATH descriptors too.
std::string by_descriptor(int fd) {
    // fgetxattr and its siblings refuse O_PATH descriptors with EBADF, while this link leads the
    // path-based calls to the same open file.
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

bool is_hidden(int fd) {
    char value = 0;
    // The buffer holds one byte, so a longer value makes the call fail and the file counts as not
    // hidden.
    return getxattr(by_descriptor(fd).c_str(), kHiddenName, &value, 1) == 1 && value == '1';
}

bool set_hidden(int fd, bool hidden) {
    const std::string path = by_descriptor(fd);
    if (hidden)
        return setxattr(path.c_str(), kHiddenName, "1", 1, 0) == 0;
    // Clearing a flag that was not set reports ENODATA, which is success here.
    return removexattr(path.c_str(), kHiddenName) == 0 || errno == ENODATA;
}

bool fill_find_data(const HostEntry& entry, std::u16string_view name, WIN32_FIND_DATAW& data) {
    // The length must leave room for the terminating zero, so MAX_PATH - 1 units is the longest
    // name.
    if (name.empty() || name.size() >= MAX_PATH)
        return false;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = entry.attributes;
    data.ftCreationTime = entry.creation;
    data.ftLastAccessTime = entry.access;
    data.ftLastWriteTime = entry.write;
    data.nFileSizeHigh = DWORD(entry.size >> 32);
    data.nFileSizeLow = DWORD(entry.size & 0xFFFFFFFFu);
    name.copy(data.cFileName, name.size());
    data.cFileName[name.size()] = 0;
    return true;
}

std::string host_parent(const std::string& host_path) {
    std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The slash is kept for a top-level path: "/card" gives "/", where cutting at the slash would
    // give an empty string.
    return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::u16string_view last_component(std::u16string_view handheld) {
    // Trailing separators go first, so "\Docs\" gives "Docs"; a path of separators alone gives an
    // empty view.
    while (!handheld.empty() && (handheld.back() == u'\\' || handheld.back() == u'/'))
        handheld.remove_suffix(1);
    std::size_t separator = handheld.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? handheld : handheld.substr(separator + 1);
}

} // namespace platform

// File handles: open, read, write, position, size and times.
#include "file_object.h"
#include "host_files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The open file behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> file_of(HANDLE handle) {
    // The shared pointer keeps the object alive for the rest of the call, even if another thread
    // closes the handle.
    std::shared_ptr<FileObject> file = lookup_as<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// One matching bit is enough; the callers here each ask for a single right.
bool has_access(const FileObject& file, DWORD access) {
    if (file.access & access)
        return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

} // namespace
} // namespace platform

using namespace platform;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES,
                   DWORD creation, DWORD attributes, HANDLE) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    // open_file reports through existed whether the file was there before, which decides both the
    // hidden attribute and the last error below.
    std::shared_ptr<FileObject> file = open_file(path, access, share_mode, creation, existed);
    if (!file)
        return INVALID_HANDLE_VALUE;
    // A file made or replaced here takes the hidden attribute asked for.
    const bool made = creation == CREATE_ALWAYS || creation == CREATE_NEW ||
                      creation == TRUNCATE_EXISTING || !existed;
    // An existing file that is merely opened keeps its attribute. This comes before insert_handle,
    // which takes over the pointer.
    if (made && (attributes & FILE_ATTRIBUTE_HIDDEN))
        set_hidden(file->fd, true);
    HANDLE handle = insert_handle(std::move(file));
    // A null handle is turned into INVALID_HANDLE_VALUE, the failure value of this call.
    if (!handle)
        return INVALID_HANDLE_VALUE;
    const bool reports_existing = creation == CREATE_ALWAYS || creation == OPEN_ALWAYS;
    // Set last, so no earlier step can overwrite it. OPEN_ALWAYS on an existing file succeeds with
    // ERROR_ALREADY_EXISTS, while OPEN_EXISTING gives ERROR_SUCCESS.
    SetLastError(existed && reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// The count is cleared before any check, so early failures report 0 bytes. A null buffer is
// accepted only with a count of 0.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read_count, LPVOID) {
    if (read_count)
        *read_count = 0;
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file || !has_access(*file, GENERIC_READ))
        return FALSE;
    if (!buffer && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    // read may return less than asked, so the loop goes on until the count is met or the file
    // ends. With 6 bytes left and a count of 10, it reads 6, then gets 0 and succeeds with 6.
    while (done < count) {
        ssize_t n = read(file->fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the failure are still reported, because the file position has
            // moved past them.
            if (read_count)
                *read_count = done;
            SetLastError(error_from_errno(errno, ERROR_READ_FAULT));
            return FALSE;
        }
        // End of file is a success, even with nothing read.
        if (n == 0)
            break;
        done += DWORD(n);
    }
    if (read_count)
        *read_count = done;
    return TRUE;
}

// Works like ReadFile, but a success means that the full count was written.
BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD count, LPDWORD written, LPVOID) {
    if (written)
        *written = 0;
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file || !has_access(*file, GENERIC_WRITE))
        return FALSE;
    if (!data && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(data);
    DWORD done = 0;
    // A nearly full disk may take part of the data and refuse the rest on the next turn; written
    // then holds the part that was stored.
    while (done < count) {
        ssize_t n = write(file->fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            SetLastError(error_from_errno(errno, ERROR_WRITE_FAULT));
            return FALSE;
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

// Works out an absolute target first, so that a bad request fails before the position moves. A
// distance of -1 without a high part steps back one byte; with a high part of 0 the same bits mean
// 4294967295 forward.
DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method) {
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value; with one they form 64 bits.
    std::int64_t move = distance_high
                            ? std::int64_t((std::uint64_t(std::uint32_t(*distance_high)) << 32) |
                                           std::uint32_t(distance))
                            : std::int64_t(distance);
    std::int64_t origin = 0;
    switch (method) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        // A seek by 0 only reads the current position.
        origin = lseek(file->fd, 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        // The size comes from fstat, which leaves the position alone; -1 sends a failure to the
        // shared check below.
        origin = fstat(file->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Only a failed lseek or fstat gets here with a negative origin, so errno is theirs.
    if (origin < 0) {
        SetLastError(error_from_errno(errno, ERROR_INVALID_PARAMETER));
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = 0;
    // Both values are signed 64-bit, and a plain addition that overflowed would be undefined
    // behaviour.
    if (__builtin_add_overflow(origin, move, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // From position 10, a distance of -11 gives -1 and is refused. A target past the end is
    // allowed and does not itself grow the file.
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(file->fd, off_t(target), SEEK_SET) < 0) {
        SetLastError(error_from_errno(errno, ERROR_INVALID_PARAMETER));
        return INVALID_SET_FILE_POINTER;
    }
    // Written only on success. A target of 0x100000005 gives a high part of 1 and returns 5.
    if (distance_high)
        *distance_high = LONG(std::uint64_t(target) >> 32);
    // A position whose low part is 0xFFFFFFFF is told from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    return DWORD(std::uint64_t(target) & 0xFFFFFFFFu);
}

// Needs no particular access right. A file of 5368709120 bytes gives a high part of 1 and returns
// 1073741824.
DWORD GetFileSize(HANDLE handle, LPDWORD size_high) {
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_FILE_SIZE;
    }
    const auto size = std::uint64_t(st.st_size);
    if (size_high)
        *size_high = DWORD(size >> 32);
    // A low part of 0xFFFFFFFF equals INVALID_FILE_SIZE, so callers need the cleared error to tell
    // them apart.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size & 0xFFFFFFFFu);
}

// Cuts or extends the file to the current position, usually set by SetFilePointer first. Added
// bytes read as zeros, and the position stays where it was.
BOOL SetEndOfFile(HANDLE handle) {
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file || !has_access(*file, GENERIC_WRITE))
        return FALSE;
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0) {
        SetLastError(error_from_errno(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file || !has_access(*file, GENERIC_WRITE))
        return FALSE;
    // EINVAL and EROFS mean the descriptor does not support syncing, so they count as success.
    if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) {
        SetLastError(error_from_errno(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}

// Each output may be null. All three times come from one read_entry call, and nothing is written
// when it fails.
BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* access, FILETIME* write) {
    std::shared_ptr<FileObject> file = file_of(handle);
    if (!file)
        return FALSE;
    HostEntry entry;
    if (!read_entry(file->fd, entry)) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    if (creation)
        *creation = entry.creation;
    if (access)
        *access = entry.access;
    if (write)
        *write = entry.write;
    return TRUE;
}

// Applies no time zone offset: local time equals file time here.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time) {
    if (!file_time || !local_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *local_time = *file_time;
    return TRUE;
}

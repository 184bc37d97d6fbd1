/*
 * Enforces share modes with open file description locks. take_share_locks places a handle's own
 * shared locks before it looks for conflicting ones, and gives them back when it finds any;
 * ShareGate brackets both steps. Where the file system reports that it lacks such locks, the
 * answer is `granted`, so opening still works there.
 */
#include "share_locks.h"

#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>

namespace platform {
namespace {

// Far beyond any file this system writes, yet below the largest offset a lock may cover.
constexpr off_t kReservedBase = off_t(0x7FFFFFFFFFFFF000LL);

enum ReservedByte : off_t {
    kOpen = 0,
    kReads = 1,
    kWrites = 2,
    kDeniesRead = 3,
    kDeniesWrite = 4,
    kGate = 5,
};

int lock_range(int fd, int command, short type, off_t first, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedBase + first;
    lock.l_len = length;
    int rc;
    // A signal can interrupt the wait for the gate, so the call is repeated until it ends for
    // another reason.
    do {
        rc = fcntl(fd, command, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// 1 when another description holds a lock on the byte, 0 when none does, -1 on error.
int held_by_other(int fd, ReservedByte byte) {
    struct flock lock {};
    // Asking about an exclusive lock reveals shared ones too, since it conflicts with both kinds.
    // Locks of the same description never conflict, so the caller's own are not reported.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedBase + byte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return -1;
    return lock.l_type != F_UNLCK ? 1 : 0;
}

struct ByteUse {
    bool used;
    ReservedByte byte;
};

void release_holder_bytes(int fd) {
    int saved = errno;
    // The range runs from kOpen to kDeniesWrite, five bytes, and leaves the gate byte to
    // ShareGate. errno is kept for the caller that reports the failure.
    lock_range(fd, F_OFD_SETLK, F_UNLCK, kOpen, kDeniesWrite - kOpen + 1);
    errno = saved;
}

} // namespace

bool locks_unsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

ShareGate::ShareGate(int fd, bool writable) {
    if (fd < 0 || !writable)
        return;
    if (lock_range(fd, F_OFD_SETLKW, F_WRLCK, kGate, 1) != 0) {
        ok_ = false;
        return;
    }
    // Stored only once the lock is held, so the destructor never unlocks a gate that was not
    // taken.
    fd_ = fd;
}

ShareGate::~ShareGate() {
    if (fd_ >= 0) {
        // The gate ends after take_share_locks has chosen its result, so unlocking must not
        // disturb the errno that goes with `failed`.
        int saved = errno;
        lock_range(fd_, F_OFD_SETLK, F_UNLCK, kGate, 1);
        errno = saved;
    }
}

ShareResult take_share_locks(int fd, bool writable, DWORD access, DWORD share) {
    ShareGate gate(fd, writable);
    if (!gate.ok())
        return locks_unsupported(errno) ? ShareResult::granted : ShareResult::failed;

    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    const bool denies_read = !(share & FILE_SHARE_READ);
    const bool denies_write = !(share & FILE_SHARE_WRITE);

    const ByteUse own[] = {
        {true, kOpen},
        {reads, kReads},
        {writes, kWrites},
        {denies_read, kDeniesRead},
        {denies_write, kDeniesWrite},
    };
    for (auto [wanted, byte] : own) {
        // Shared locks let several holders sit on one byte. F_RDLCK needs a descriptor open for
        // reading, even when `access` asks only for writing.
        if (wanted && lock_range(fd, F_OFD_SETLK, F_RDLCK, byte, 1) != 0) {
            if (locks_unsupported(errno))
                return ShareResult::granted;
            release_holder_bytes(fd);
            return ShareResult::failed;
        }
    }

    // Each access meets the matching denial, each denial the matching access.
    const ByteUse conflicts[] = {
        {reads, kDeniesRead},
        {writes, kDeniesWrite},
        {denies_read, kReads},
        {denies_write, kWrites},
    };
    // A reader that shares only reading tests kDeniesRead and kWrites: an open writer refuses it,
    // a second reader of the same kind does not.
    for (auto [relevant, byte] : conflicts) {
        if (!relevant)
            continue;
        int held = held_by_other(fd, byte);
        if (held != 0) {
            release_holder_bytes(fd);
            return held > 0 ? ShareResult::violation : ShareResult::failed;
        }
    }
    return ShareResult::granted;
}

ShareResult check_no_other_holder(int fd) {
    // kOpen is the byte that take_share_locks takes whatever the access and share values are, so
    // it alone answers the question.
    int held = held_by_other(fd, kOpen);
    if (held < 0)
        return locks_unsupported(errno) ? ShareResult::granted : ShareResult::failed;
    return held ? ShareResult::violation : ShareResult::granted;
}

} // namespace platform

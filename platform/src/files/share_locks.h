#pragma once
// The handheld's share modes, held between every open handle in this process and in others.
//
// Each handle's open file description holds shared locks on reserved bytes far beyond any real
// data: one byte says "open", two say which access it has (read, write) and two which access it
// denies others (read, write). A newcomer takes its own bytes and then tests, with F_OFD_GETLK,
// whether another description holds a byte that conflicts. A gate byte, taken exclusively around
// this take-and-test, makes it atomic across processes, so exactly one of two racing openers wins.
// Locks go with the description, so closing the handle or ending the process releases them.
#include "platform/types.h"

namespace platform {

enum class ShareResult { granted, violation, failed };

// Holds a file's gate while it lives. Taking the gate needs a descriptor open for writing; without
// one (a file only readable) nothing is held, and take-then-test still lets no conflict through,
// though two racing openers may then both be refused.
class ShareGate {
public:
    ShareGate(int fd, bool writable);
    ~ShareGate();
    ShareGate(const ShareGate&) = delete;
    ShareGate& operator=(const ShareGate&) = delete;
    // False with errno when the gate could not be taken.
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = true;
};

// Takes the locks of a handle with `access` (GENERIC_READ/WRITE) and `share` (FILE_SHARE_...) on
// `fd`, unless another holder conflicts. `failed` leaves errno set.
ShareResult take_share_locks(int fd, bool writable, DWORD access, DWORD share);

// `granted` when no other description holds the file open, else `violation`. Call it with the
// gate held when the answer leads to a change (deleting, moving), so no opener slips in between.
ShareResult check_no_other_holder(int fd);

// Whether errno says the file system keeps no such locks; share modes are not enforced there.
bool locks_unsupported(int error);

} // namespace platform

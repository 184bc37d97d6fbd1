#pragma once
// Host calls confined to the device root. Every handheld path is resolved below the root's own
// folder, so a link inside the root that leads out of it is never followed: such a path fails
// with EXDEV (ELOOP for too many links), and nothing outside the root is read, written or removed.
#include "host_files.h"

#include <string>
#include <sys/stat.h>

namespace platform {

// Opens `relative` (a host path below the device root, "" for the root itself) with open(2)
// flags. -1 with errno set.
int open_beneath(const std::string& relative, int flags, mode_t mode = 0);

// The folder that holds `relative`, open for *at calls, and the entry's own name in it.
struct BeneathEntry {
    UniqueFd folder;
    std::string name;
};
bool open_parent_beneath(const std::string& relative, BeneathEntry& out);

// Facts about `relative`, links inside the root followed; false with errno set.
bool stat_beneath(const std::string& relative, struct stat& st);
bool read_entry_beneath(const std::string& relative, HostEntry& entry);

// Whether nothing, not even a dangling link, is left at `relative` (errno is kept).
bool vanished_beneath(const std::string& relative);

// Whether a failure's errno says the path leads out of the root.
bool leaves_root(int error);

// The host folder below the root that holds `relative` ("" for the root's own entries).
std::string relative_parent(const std::string& relative);

} // namespace platform

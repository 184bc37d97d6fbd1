/*
 * Chooses the root folder, creates it on request and resolves it to a canonical path.
 */
#include "device/server/root_folder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

// Makes each parent in turn: "/a/b" gives "/a", then "/a/b". Folders that exist just make mkdir
// fail, which is ignored.
void make_folders(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

} // namespace

std::string given_root(const std::string& from_command_line) {
    if (!from_command_line.empty())
        return from_command_line;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("TALKMESH_DEVICE"); env && *env)
        return env;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/talkmesh/device";
}

std::optional<std::string> canonical_root(const std::string& root, bool create) {
    if (create) {
        make_folders(root);
        // The device's own files (its name, settings and log) are for its user alone.
        const std::string folder = root + "/.talkmesh";
        ::mkdir(folder.c_str(), 0700);
        struct stat st;
        // mkdir leaves an existing folder's mode alone, so a mode of 0755 is narrowed to 0700
        // here, but only on a real folder this user owns.
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0)
            ::chmod(folder.c_str(), st.st_mode & 0700);
    }
    char* real = ::realpath(root.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string canonical = real;
    std::free(real);
    return canonical;
}

std::string private_folder(const std::string& root) {
    return root + "/.talkmesh";
}

} // namespace device

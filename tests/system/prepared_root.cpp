/*
 * Gives each caller its own copy of a device root that is made once and kept on disk. Under an
 * exclusive file lock, the kept folder's stamp is compared with one computed from the package and
 * the maker program; if they differ, the maker is run to build the folder anew. The folder is then
 * copied with the lock still held, so no other process can replace it halfway through.
 */
#include "tests/system/prepared_root.h"

#include "tests/device/device_harness.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace system_test {
namespace {

namespace fs = std::filesystem;

// What the prepared root was made from: a new package or maker makes it again.
std::string stamp() {
    std::ostringstream text;
    for (const char* made_from : {TALKMESH_TEST_MAIN_PACKAGE, TALKMESH_TEST_ROOT_MAKER_BIN}) {
        std::error_code error;
        text << made_from << ' ' << fs::file_size(made_from, error) << ' '
             << fs::last_write_time(made_from, error).time_since_epoch().count() << '\n';
    }
    return text.str();
}

// A file that cannot be opened reads as empty text, which never equals a stamp, so a root not yet
// made counts as out of date.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
public:
    // Without LOCK_NB, flock waits here until another holder lets go; a failure leaves fd_ at -1,
    // which held() reports.
    explicit FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Builds in a ".new" sibling and renames it at the end, so a failed run never leaves a half-filled
// folder under the final name. The caller must hold the lock.
bool make_prepared_root(const fs::path& folder, const std::string& made_from, std::string& error) {
    const fs::path fresh = folder.string() + ".new";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(fresh, ignored);
    fs::create_directories(fresh, ignored);
    // The maker is a child process and reads its target folder from this variable.
    setenv("TALKMESH_PREPARED_ROOT", fresh.c_str(), 1);
    const device_test::Finished made =
        device_test::run({TALKMESH_TEST_ROOT_MAKER_BIN, "--gtest_filter=PreparedRoot.Make"});
    unsetenv("TALKMESH_PREPARED_ROOT");
    if (made.exit_code != 0) {
        error = "the prepared root could not be made:\n" + made.out + made.err;
        return false;
    }
    std::ofstream(fresh / "prepared-from", std::ios::binary) << made_from;
    std::error_code renamed;
    fs::rename(fresh, folder, renamed);
    if (renamed)
        error = "the prepared root could not be put in place: " + renamed.message();
    return !renamed;
}

} // namespace

bool copy_prepared_root(const std::string& into, std::string& error) {
    const fs::path folder = TALKMESH_TEST_PREPARED_ROOT;
    // The lock file lies beside the folder, not in it, because remaking deletes the folder.
    FileLock lock(folder.string() + ".lock");
    if (!lock.held()) {
        error = "the prepared root's lock cannot be taken";
        return false;
    }
    const std::string made_from = stamp();
    if (read_text(folder / "prepared-from") != made_from &&
        !make_prepared_root(folder, made_from, error))
        return false;
    // The copy keeps the hidden files' attributes; the maker's device log is no scenario's.
    const device_test::Finished copied =
        device_test::run({"/bin/cp", "-a", folder.string() + "/.", into});
    if (copied.exit_code != 0) {
        error = "the prepared root could not be copied: " + copied.err;
        return false;
    }
    std::error_code ignored;
    fs::remove(fs::path(into) / "prepared-from", ignored);
    for (const char* log : {"device.log", "device.log.1"})
        fs::remove(fs::path(into) / ".talkmesh" / log, ignored);
    return true;
}

} // namespace system_test

#pragma once
// Host files seen in the handheld's terms: error codes, file times, attributes and find data.
#include "device_root.h"

#include "platform/file.h"

#include <string>
#include <string_view>

namespace platform {

// A host descriptor closed when the holder ends.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The handheld's error for a failed host call; `fallback` stands for errors it has no name for.
DWORD error_from_errno(int error, DWORD fallback = ERROR_ACCESS_DENIED);

// The error for a mapped path that does not exist: the file is missing (ERROR_FILE_NOT_FOUND) or
// a folder above it is (ERROR_PATH_NOT_FOUND).
DWORD missing_error(const HostPath& path);

// 100 ns intervals since 1601-01-01 UTC; times before that become 0.
FILETIME filetime_from(std::int64_t seconds, std::int64_t nanoseconds);

// What a handheld program learns about a file or folder.
struct HostEntry {
    bool directory = false;
    bool regular = false;
    DWORD attributes = 0;
    ULONGLONG size = 0;
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
};

// Facts about an open descriptor; false with errno set.
bool read_entry(int fd, HostEntry& entry);

// The hidden attribute of a regular file (kept where the file system allows it).
bool is_hidden(int fd);
bool set_hidden(int fd, bool hidden);

// Fills a find record; false when the name does not fit.
bool fill_find_data(const HostEntry& entry, std::u16string_view name, WIN32_FIND_DATAW& data);

// The host folder that holds a host path, and the last name of a handheld path.
std::string host_parent(const std::string& host_path);
std::u16string_view last_component(std::u16string_view handheld);

} // namespace platform

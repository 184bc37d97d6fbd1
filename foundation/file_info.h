#pragma once
// Information on one path, and small file-system helpers.
#include "platform/types.h"

#include <string>

namespace os {

class FileInfo {
public:
    explicit FileInfo(const std::u16string& path);
    bool exists() const { return attributes_ != 0xFFFFFFFFu; }
    bool remove();

    const std::u16string& path() const { return path_; }
    DWORD attributes() const { return attributes_; }
    DWORD last_error() const { return last_error_; }
    std::uint64_t size() const { return (std::uint64_t(size_high_) << 32) | size_low_; }
    const FILETIME& creation_time() const { return creation_time_; }
    const FILETIME& last_write_time() const { return last_write_time_; }

private:
    std::u16string path_;
    DWORD attributes_ = 0xFFFFFFFFu;
    DWORD last_error_ = 0;
    DWORD size_high_ = 0;
    DWORD size_low_ = 0;
    FILETIME creation_time_{};
    FILETIME last_write_time_{};
};

bool delete_file(const std::u16string& path);
std::uint64_t free_disk_space(const std::u16string& path);
void create_directories(const std::u16string& path);
void create_directory_tree(const std::u16string& path);
// Opens a file, document or program through the shell; the parameters are passed verbatim.
bool execute_file(const std::u16string& file, const std::u16string& parameters);

} // namespace os

#pragma once
// Walking folders with a visitor, and the storage cards.
#include "platform/types.h"

#include <string>
#include <vector>

namespace os {

class FileVisitor {
public:
    // Returning false stops the walk of the folder being listed.
    virtual bool on_file(const std::u16string& path);
    virtual bool on_directory(const std::u16string& path);
    virtual ~FileVisitor() = default;
};

// Collects paths; the kind decides which.
class FileCollector : public FileVisitor {
public:
    enum Kind { FILES, FILES_RECURSIVE, DIRECTORIES };
    explicit FileCollector(Kind kind) : kind_(kind) {}
    bool on_file(const std::u16string& path) override;
    bool on_directory(const std::u16string& path) override;
    const std::vector<std::u16string>& result() const { return result_; }

private:
    Kind kind_;
    std::vector<std::u16string> result_;
};

// Holds a search handle and closes it.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle();
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Files of the folder first, then its sub-folders (walked too when recursive).
bool walk_directory(FileVisitor& visitor, const std::u16string& dir,
                    const std::u16string& file_pattern, const std::u16string& folder_pattern,
                    bool recursive);
// Offers each storage card that does not hold My Documents and has more than 1,000,000 bytes free.
bool find_drives(FileVisitor& visitor);

} // namespace os

#pragma once
// An open file handle: a host descriptor with the handheld access it was opened for. Its share
// locks belong to the descriptor, so they end when the last handle reference does.
#include "../kernel/handle_table.h"

#include "platform/file.h"

#include <memory>
#include <string_view>

namespace platform {

class FileObject : public KernelObject {
public:
    FileObject(int fd, DWORD access) : fd(fd), access(access) {}
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    const int fd;
    const DWORD access; // GENERIC_READ and/or GENERIC_WRITE
};

// Opens or creates a handheld file with the handheld's access, share and creation rules. On
// failure returns null with the last error set; `existed` tells whether the file was there before.
std::shared_ptr<FileObject> open_file(std::u16string_view path, DWORD access, DWORD share,
                                      DWORD creation, bool& existed);

} // namespace platform

/*
 * Implements byte-wise reading, writing and positioning over one platform handle. The constructor
 * turns the mode into access and creation flags and opens the expanded path; it reports failure
 * only through is_open(). The other operations test the handle first, so on a file that did not
 * open they return 0 or false, or do nothing. They share the handle's single file position.
 */
#include "foundation/file.h"

#include "foundation/path.h"

#include "platform/file.h"

namespace os {

File::File(const std::u16string& path, int mode) : handle_(INVALID_HANDLE_VALUE) {
    DWORD access;
    DWORD creation;
    // WRITE empties an existing file, while APPEND and the default keep its content and create the
    // file when it is missing. READ alone needs the file to exist.
    switch (mode) {
    case READ:
        access = GENERIC_READ, creation = OPEN_EXISTING;
        break;
    case WRITE:
        access = GENERIC_WRITE, creation = CREATE_ALWAYS;
        break;
    case APPEND:
        access = GENERIC_WRITE, creation = OPEN_ALWAYS;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE, creation = OPEN_ALWAYS;
        break;
    }
    const std::u16string expanded = expand_path(path);
    // Others may open the file for reading while it is held here, but not for writing.
    handle_ = CreateFileW(expanded.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                          FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE && mode == APPEND) {
        // The returned low half of a position can equal the error value, so the error code
        // decides. It is cleared first because a successful call may leave an old code standing.
        SetLastError(0);
        SetFilePointer(handle_, 0, nullptr, FILE_END);
        if (GetLastError() != 0)
            close();
    }
}

File::~File() {
    close();
}

void File::close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

bool File::is_open() {
    return handle_ != INVALID_HANDLE_VALUE;
}

int File::read(void* buffer, int count) {
    if (!is_open() || count <= 0)
        return 0;
    DWORD done = 0;
    if (!ReadFile(handle_, buffer, DWORD(count), &done, nullptr))
        return 0;
    return int(done);
}

int File::write(const void* data, int count) {
    if (!is_open() || count <= 0)
        return 0;
    DWORD done = 0;
    if (!WriteFile(handle_, data, DWORD(count), &done, nullptr))
        return 0;
    return int(done);
}

int File::skip(int count) {
    if (!is_open() || count == 0)
        return 0;
    // The result is the distance moved: from position 100, a count of 20 gives 120 - 100 = 20. The
    // platform allows a position past the end, so the result does not show that bytes exist there.
    DWORD before = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    DWORD after = SetFilePointer(handle_, count, nullptr, FILE_CURRENT);
    if (before == INVALID_SET_FILE_POINTER || after == INVALID_SET_FILE_POINTER)
        return 0;
    return int(after - before);
}

int File::size() {
    if (!is_open())
        return 0;
    DWORD size = GetFileSize(handle_, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : int(size);
}

bool File::seek(int position) {
    if (!is_open())
        return false;
    return SetFilePointer(handle_, position, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

int File::tell() {
    if (!is_open())
        return 0;
    DWORD position = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : int(position);
}

bool File::set_size(int size) {
    if (!is_open())
        return false;
    // SetEndOfFile cuts or extends at the current position, so the seek must come first; the
    // position then stays at the new end.
    return seek(size) && SetEndOfFile(handle_);
}

void File::flush() {
    if (is_open())
        FlushFileBuffers(handle_);
}

} // namespace os

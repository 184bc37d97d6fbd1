/*
 * Wraps the platform's file calls for the installer and reports failure through return values, not
 * exceptions. Path helpers work on the text alone, while the rest touch the file system.
 * Whole-file writing goes through a flush, and replacement builds on it with a temporary file
 * beside the target. The two patient functions poll until a file is free or their time is over,
 * and count a file that does not exist as success.
 */
#include "device/programs/installer/install_files.h"

#include "platform/file.h"
#include "platform/kernel.h"

#include <thread>

namespace installer {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(100);

std::u16string upper(std::u16string text) {
    for (char16_t& c : text)
        c = CharUpperCharW(c);
    return text;
}

} // namespace

std::u16string join(const std::u16string& folder, const std::u16string& name) {
    return folder + u"\\" + name;
}

// A path directly under the root, such as "\Windows", gives an empty string, as does a name
// without a backslash. make_folders relies on this to end its recursion.
std::u16string parent_of(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != 0xFFFFFFFF;
}

bool same_path(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

// The separator test keeps folders with a common beginning apart: "\Windows\a" is inside
// "\Windows", but "\WindowsX\a" is not. "\Windows\" alone fails the length test.
bool is_inside(const std::u16string& path, const std::u16string& folder) {
    return path.size() > folder.size() + 1 && path[folder.size()] == u'\\' &&
           same_path(path.substr(0, folder.size()), folder);
}

bool read_whole(const std::u16string& path, std::string& out, std::size_t largest) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    // The size is checked before the buffer is made, so a file above the limit costs no memory.
    // 0xFFFFFFFF is GetFileSize's failure value.
    bool ok = size != 0xFFFFFFFF && size <= largest;
    if (ok) {
        out.resize(size);
        DWORD read = 0;
        // A short read counts as failure, and `out` may then hold partial content, so callers must
        // go by the result. An empty file succeeds without a read.
        ok = size == 0 || (ReadFile(file, out.data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

bool write_whole(const std::u16string& path, const std::string& data) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        data.empty() || (WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) &&
                         written == data.size());
    const bool flushed = ok && FlushFileBuffers(file);
    // CloseHandle stands first so that the handle is closed even when writing or flushing failed.
    // A failure can leave a partly written file behind.
    return CloseHandle(file) && flushed;
}

bool replace_whole(const std::u16string& path, const std::string& data) {
    const std::u16string temporary = path + u".new";
    // Clears away a temporary file that an interrupted call may have left.
    DeleteFileW(temporary.c_str());
    bool done = write_whole(temporary, data);
    // The name changes hands only after the new data was written and flushed in full. MoveFileW
    // serves the case without an old file, since it does not replace an existing one.
    if (done)
        done = exists(path) ? DeleteAndRenameFile(path.c_str(), temporary.c_str())
                            : MoveFileW(temporary.c_str(), path.c_str());
    if (!done)
        DeleteFileW(temporary.c_str());
    return done;
}

bool make_folders(const std::u16string& folder, std::u16string* first_made) {
    if (folder.empty() || exists(folder))
        return true;
    // Parents come first, so the outermost new folder is the first to fill first_made. For
    // "\A\B\C" with only "\A" present, it receives "\A\B". The caller's string must start empty,
    // or it is left as it was.
    if (!make_folders(parent_of(folder), first_made) || !CreateDirectoryW(folder.c_str(), nullptr))
        return false;
    if (first_made && first_made->empty())
        *first_made = folder;
    return true;
}

void remove_tree(const std::u16string& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(join(folder, u"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            if (name == u"." || name == u"..")
                continue;
            const std::u16string path = join(folder, name);
            // A folder link may lead anywhere, even out of the device's folders: it stays.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Fails when something is left inside, such as a skipped link or a file in use, so that folder
    // and those above it remain.
    RemoveDirectoryW(folder.c_str());
}

void remove_empty_folders(std::u16string folder, const std::u16string& top) {
    // Compares lengths only, so `folder` must lie inside `top`. `top` itself is kept, and the
    // first folder that is not empty ends the climb.
    while (folder.size() > top.size() && RemoveDirectoryW(folder.c_str()))
        folder = parent_of(folder);
}

bool delete_patiently(const std::u16string& path, std::chrono::milliseconds patience) {
    // A steady clock, so setting the device's time does not stretch or cut the wait. The file is
    // tried at least once even with no patience. With 250 ms the tries fall at about 0, 100, 200
    // and 300 ms, so the wait can overrun by one pause.
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!DeleteFileW(path.c_str())) {
        if (!exists(path))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kRetryPause);
    }
    return true;
}

bool writable_patiently(const std::u16string& path, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Asks for write access with no sharing, which fails while another handle is open.
        // OPEN_EXISTING neither creates nor empties the file. The answer holds for this moment
        // only, as the probe is closed before returning.
        HANDLE probe =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return true;
        }
        if (!exists(path))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(kRetryPause);
    }
}

} // namespace installer

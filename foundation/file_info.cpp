/*
 * Looks up, removes, creates and launches things by path, expanding path macros before the
 * platform sees them. FileInfo takes its picture once, in the constructor, and its getters answer
 * from that copy, so later changes on disk do not show. The folder helpers work in two steps:
 * create_directories() expands the path once, and create_directory_tree() recurses on the expanded
 * text.
 */
#include "foundation/file_info.h"

#include "foundation/log.h"
#include "foundation/path.h"

#include "platform/file.h"
#include "platform/shell.h"

namespace os {

FileInfo::FileInfo(const std::u16string& path) : path_(path) {
    // A search for a path that ends in a slash fails, so the slash goes first.
    const std::u16string expanded = expand_path(strip_trailing_slash(path));
    // A pattern is not a path: "*.txt" must not count as existing because some file matches.
    if (expanded.find_first_of(u"*?") != std::u16string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        last_error_ = GetLastError();
        return;
    }
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(expanded.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        attributes_ = data.dwFileAttributes;
        size_high_ = data.nFileSizeHigh;
        size_low_ = data.nFileSizeLow;
        // Both times are stored as local time; convert before comparing them with a UTC file time.
        FileTimeToLocalFileTime(&data.ftCreationTime, &creation_time_);
        FileTimeToLocalFileTime(&data.ftLastWriteTime, &last_write_time_);
        FindClose(find);
    } else if (DWORD attributes = GetFileAttributesW(expanded.c_str());
               attributes != INVALID_FILE_ATTRIBUTES) {
        // A root folder (a path like "\") has no entry of its own to find.
        attributes_ = attributes;
    }
    last_error_ = GetLastError();
}

bool FileInfo::remove() {
    const std::u16string expanded = expand_path(strip_trailing_slash(path_));
    // The "not found" value has all bits set, the directory bit among them, so it must be ruled
    // out before that bit is tested. RemoveDirectoryW takes only an empty folder.
    BOOL ok = (attributes_ != 0xFFFFFFFFu && (attributes_ & FILE_ATTRIBUTE_DIRECTORY))
                  ? RemoveDirectoryW(expanded.c_str())
                  : DeleteFileW(expanded.c_str());
    last_error_ = GetLastError();
    return ok != 0;
}

bool delete_file(const std::u16string& path) {
    return DeleteFileW(expand_path(path).c_str()) != 0;
}

std::uint64_t free_disk_space(const std::u16string& path) {
    ULARGE_INTEGER available{};
    // A failed query gives 0, the same as a full disk. The figure is what the caller may use,
    // which a quota can make smaller than the free total.
    if (!GetDiskFreeSpaceExW(expand_path(path).c_str(), &available, nullptr, nullptr))
        return 0;
    return available.QuadPart;
}

void create_directories(const std::u16string& path) {
    create_directory_tree(expand_path(path));
}

void create_directory_tree(const std::u16string& path) {
    if (path.empty())
        return;
    const std::u16string parent = parent_dir(path);
    // Parents are created before their children. The recursion goes on only while the parent is
    // shorter than the path, which ends it at a root.
    if (parent.size() < path.size())
        create_directory_tree(parent);
    const std::u16string folder = strip_trailing_slash(path);
    // An existing folder also makes this call fail, which is normal for the upper levels, so the
    // result is logged and the work goes on.
    bool ok = !folder.empty() && CreateDirectoryW(folder.c_str(), nullptr) != 0;
    log_stream() << "CreateDirectoryW {" << folder << "} result=" << ok << "\n";
}

bool execute_file(const std::u16string& file, const std::u16string& parameters) {
    const std::u16string expanded = expand_path(file);
    log_stream() << "execute_file(" << expanded << "} {" << parameters << ")\n";
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // This flag asks for the handle of the started process, which must then be closed here.
    // Closing it does not end the process.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = expanded.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    BOOL ok = ShellExecuteEx(&info);
    // The handle can be null even on success, for instance when a running program takes the
    // document.
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return ok != 0;
}

} // namespace os

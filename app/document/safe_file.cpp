/*
 * Replaces files by writing a neighbour and renaming it, and moves damaged files out of the way.
 * replace_file runs the caller's writer, flushes the result, then swaps names; a failure at any of
 * these steps deletes the temporary file.
 */
#include "app/document/safe_file.h"

#include "foundation/path.h"
#include "foundation/text.h"

#include "platform/file.h"

using liba::operator<<;

namespace {

constexpr int kAsideNames = 100;

bool flush_to_storage(const std::u16string& expanded) {
    // Opened without sharing, so the writer must have closed its own handle first. Write access is
    // what FlushFileBuffers requires.
    HANDLE file = CreateFileW(expanded.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file);
    return CloseHandle(file) && flushed;
}

} // namespace

std::u16string replacement_path(const std::u16string& path) {
    return path + u".new";
}

bool replace_file(const std::u16string& path,
                  const std::function<bool(const std::u16string& temporary)>& write) {
    const std::u16string target = os::expand_path(path);
    const std::u16string temporary = replacement_path(target);
    // A file left by an earlier save that did not finish.
    DeleteFileW(temporary.c_str());
    // The flush comes before the rename; otherwise the target's name could point to content that a
    // power loss would still take away.
    bool done = write(temporary) && flush_to_storage(temporary);
    if (done) {
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            done = DeleteAndRenameFile(target.c_str(), temporary.c_str());
        else
            done = MoveFileW(temporary.c_str(), target.c_str());
    }
    if (!done)
        DeleteFileW(temporary.c_str());
    return done;
}

std::u16string keep_aside(const std::u16string& path) {
    const std::u16string from = os::expand_path(path);
    for (int i = 1; i <= kAsideNames; ++i) {
        std::u16string to = from + u".damaged";
        if (i > 1)
            to << u" " << i;
        // MoveFileW does not overwrite, so a taken name fails and the next is tried: with two
        // already there, the file becomes ".damaged 3". Any other error would repeat for each
        // name, so it ends the search.
        if (MoveFileW(from.c_str(), to.c_str()))
            return to;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return u"";
    }
    return u"";
}

/*
 * Turns the names and files a start deals with into paths and text. Bare names are placed in the
 * Windows folder, extensions are cut from paths, and shortcut files are read whole, decoded and
 * split into target and arguments. A shortcut passes through read_small_file, decode_shortcut and
 * split_command_line in turn, and a failure at any of them makes it unreadable.
 */
#include "shell_paths.h"

#include "../files/beneath.h"
#include "program_wire.h"
#include "shortcut_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// A name without a dot is tried with ".exe" first and keeps its plain form if no such program
// exists. A name with a dot is not looked up here.
std::u16string with_folder(const std::u16string& file) {
    if (file.find(u'\\') != std::u16string::npos || file.find(u'/') != std::u16string::npos)
        return file;
    const std::u16string in_windows = u"\\Windows\\" + file;
    if (file.find(u'.') == std::u16string::npos) {
        auto program = map_path(in_windows + u".exe");
        if (program && program->exists)
            return in_windows + u".exe";
    }
    return in_windows;
}

std::u16string_view extension_of(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::size_t dot = path.find_last_of(u'.');
    // A dot before the last slash belongs to a folder: "\a.b\c" has its dot at 2 and its slash at
    // 4, so it has no extension. The result points into `path` and lives no longer than it does.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    return path.substr(dot);
}

std::optional<std::string> read_small_file(const std::string& relative, std::size_t largest) {
    // O_NONBLOCK keeps the open from hanging on a pipe with no writer; the fstat check then turns
    // away whatever is not a regular file.
    UniqueFd file(open_beneath(relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The one extra byte tells a file of exactly `largest` bytes from a longer one: with a limit
    // of 10, reading 11 bytes means too large.
    std::string bytes(largest + 1, '\0');
    std::size_t size = 0;
    while (size < bytes.size()) {
        ssize_t n = read(file.get(), bytes.data() + size, bytes.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += std::size_t(n);
    }
    bytes.resize(size);
    if (bytes.size() > largest)
        return std::nullopt;
    return bytes;
}

bool read_shortcut(const std::string& relative, std::u16string& target, std::u16string& arguments) {
    // That is 4 * (260 + 32767) = 132108 bytes. At two bytes a unit the longest path and command
    // line need 66054, which leaves ample room for the count, quotes and blanks.
    constexpr std::size_t kLargest = 4 * (program_wire::kMaxPath + program_wire::kMaxCommandLine);
    const std::optional<std::string> bytes = read_small_file(relative, kLargest);
    const std::optional<std::u16string> line =
        bytes ? decode_shortcut(*bytes) : std::optional<std::u16string>();
    const std::optional<SplitCommand> split =
        line ? split_command_line(*line) : std::optional<SplitCommand>();
    if (!split)
        return false;
    // The outputs are written only on success, so a failed read leaves the caller's strings as
    // they were.
    target = split->program;
    arguments = split->parameters;
    return true;
}

} // namespace platform

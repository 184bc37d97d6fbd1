#pragma once
// The text of a shortcut file: "<n>#<command line>". It is stored as UTF-16LE behind a
// byte-order mark, the way the system's own text reader reads a file, so both readers see the
// same characters and n counts them the same way (UTF-16 units). A file without the mark is read
// one byte per character, as that reader does.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of a shortcut to `command_line`.
std::string encode_shortcut(std::u16string_view command_line);

// The command line a shortcut's bytes hold: the n characters after the first "#", n clamped to
// what follows it. No "#", no digits before it or anything but digits there (a negative length)
// reads as no shortcut.
std::optional<std::u16string> decode_shortcut(std::string_view bytes);

// A command line cut into its program and parameters: a quoted program runs to its closing
// quote, a bare one to the first blank; blanks before the parameters are dropped. Nothing when
// there is no program or its quote never closes.
struct SplitCommand {
    std::u16string program;
    std::u16string parameters;
};
std::optional<SplitCommand> split_command_line(std::u16string_view line);

} // namespace platform

/*
 * Builds the paths a macro name leads to, and checks and unquotes the names themselves.
 */
#include "recorder/macro_names.h"

#include "foundation/exchange_buffer.h"

namespace stepcaster {

bool usable_macro_name(const std::u16string& folder, const std::u16string& name) {
    if (!os::is_plain_macro_name(name))
        return false;
    // A folder of 10 characters leaves 245 for the name beside ".zsc".
    return macro_path(folder, name).size() <= kMaxPathLength;
}

std::u16string name_from_command_line(const std::u16string& command_line) {
    // The five characters "tap" become three; a bare pair of quotes stays as it is.
    if (command_line.size() > 2 && command_line.front() == u'"' && command_line.back() == u'"')
        return command_line.substr(1, command_line.size() - 2);
    return command_line;
}

std::u16string macro_path(const std::u16string& folder, const std::u16string& name) {
    return folder + name + u".zsc";
}

std::u16string shortcut_path(const std::u16string& folder, const std::u16string& name) {
    return folder + name + u".lnk";
}

} // namespace stepcaster

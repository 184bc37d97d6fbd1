#pragma once
// The command a shortcut file (".lnk") holds: its length, "#", then the command line.
#include <string>

namespace os {

// The shortcut's command line, cut to the length it states; empty when there is no such file
// or it holds no valid length.
std::u16string read_shortcut_command(const std::u16string& path);

} // namespace os

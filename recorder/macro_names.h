#pragma once
// The names macros are saved and replayed under.
#include <string>

namespace stepcaster {

// The longest path the platform takes, without its terminator.
inline constexpr std::size_t kMaxPathLength = 259;

// A plain macro name (os::is_plain_macro_name) short enough for "<folder><name>.zsc"; `folder`
// has its trailing "\".
bool usable_macro_name(const std::u16string& folder, const std::u16string& name);

// The name a replay's command line gives: one pair of enclosing quotes is dropped.
std::u16string name_from_command_line(const std::u16string& command_line);

// "<folder><name>.zsc" and "<folder><name>.lnk".
std::u16string macro_path(const std::u16string& folder, const std::u16string& name);
std::u16string shortcut_path(const std::u16string& folder, const std::u16string& name);

} // namespace stepcaster

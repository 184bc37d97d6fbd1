#pragma once
// What starting a file and telling its icon share: where a bare program name lives, a path's
// extension, and a shortcut file's target.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A bare name ("ctlpnl.exe", "ctlpnl") is a program of "\Windows". Other paths stay as given.
std::u16string with_folder(const std::u16string& file);

// The extension of the last component, with its dot; empty when there is none.
std::u16string_view extension_of(std::u16string_view path);

// The whole of the regular file at `relative` (a host path below the device root); nothing when
// it cannot be read or is larger than `largest` bytes.
std::optional<std::string> read_small_file(const std::string& relative, std::size_t largest);

// The target and arguments of the shortcut file at `relative` (a host path below the device
// root); false for a damaged or unreadable one.
bool read_shortcut(const std::string& relative, std::u16string& target, std::u16string& arguments);

} // namespace platform

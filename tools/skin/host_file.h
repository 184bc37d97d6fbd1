#pragma once
// Whole files on the host, for the developer tools: they read and write build-tree paths, not the
// handheld's file system.
#include <cstdint>
#include <string>
#include <vector>

namespace skin_tools {

// False with `error` saying what is wrong: missing, not a plain file, too large or unreadable.
bool read_host_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);
bool write_host_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace skin_tools

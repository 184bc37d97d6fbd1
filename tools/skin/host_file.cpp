/*
 * Moves whole binary files between the host's disk and byte vectors. Reading checks the kind and
 * size of the path before opening it, so the caller gets a specific reason and `out` stays
 * untouched until those checks pass; writing reports just success or failure.
 */
#include "tools/skin/host_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace skin_tools {

namespace {

// Skins and their sources are small; anything larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

} // namespace

bool read_host_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        error = "no such file";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error = "is a folder, not a file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "is not a plain file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        error = ec ? "cannot read its size" : "is larger than 256 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    out.resize(std::size_t(size));
    // The file may change after its size was taken: a shorter one fails the read, a longer one
    // fails the end test. An empty file passes both.
    if (!in || !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size)) ||
        in.peek() != std::char_traits<char>::eof()) {
        error = "cannot read it whole";
        return false;
    }
    return true;
}

bool write_host_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open or write stays failed, so this one test covers all three steps.
    return bool(out.flush());
}

} // namespace skin_tools

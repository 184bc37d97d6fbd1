#pragma once
// The device's settings file in its private folder: one "key=value" per line. Read by the platform
// (storage cards) and by the device process. Only the C++ standard library is used here, so a fuzz
// target can build the parser on its own.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class DeviceSettings {
public:
    // Blank lines, lines starting with "#" and lines without "=" are skipped; spaces around keys
    // and values are trimmed; a later line for a key replaces an earlier one.
    static DeviceSettings parse(std::string_view text);
    // The settings of a host file; empty when it is missing or unreadable.
    static DeviceSettings read(const std::string& host_path);

    std::optional<std::string> value(std::string_view key) const;
    // A comma-separated value as its trimmed, non-empty items, in order.
    std::vector<std::string> list(std::string_view key) const;

    // A settings file is a few lines; anything larger is not ours and is read only this far.
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    // Without the spaces, tabs and line ends around it.
    static std::string_view trim(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

} // namespace platform

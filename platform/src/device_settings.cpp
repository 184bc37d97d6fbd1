/*
 * Turns "key=value" text into a list of pairs and answers lookups from it. A host file is loaded
 * up to kMaxBytes and handed to the parser, which keeps one pair for each key. Lookups scan the
 * pairs in order, and the list form splits the single value on commas when asked.
 */
#include "device_settings.h"

#include <fstream>

namespace platform {

std::string_view DeviceSettings::trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

DeviceSettings DeviceSettings::parse(std::string_view text) {
    DeviceSettings settings;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // The last line has no newline, so all that is left goes and the loop ends; otherwise the
        // newline goes with its line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c".
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(trim(line.substr(0, equals)));
        std::string value(trim(line.substr(equals + 1)));
        if (key.empty())
            continue;
        bool replaced = false;
        // A repeated key keeps its place and takes the new value, which lets value() stop at the
        // first match.
        for (auto& entry : settings.entries_)
            if (entry.first == key) {
                entry.second = value;
                replaced = true;
            }
        if (!replaced)
            settings.entries_.emplace_back(std::move(key), std::move(value));
    }
    return settings;
}

DeviceSettings DeviceSettings::read(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    if (!in)
        return {};
    std::string text(kMaxBytes, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // Cut to the bytes really read, or a short file would reach the parser with zeros behind it.
    text.resize(std::size_t(in.gcount()));
    return parse(text);
}

std::optional<std::string> DeviceSettings::value(std::string_view key) const {
    for (const auto& entry : entries_)
        if (entry.first == key)
            return entry.second;
    return std::nullopt;
}

std::vector<std::string> DeviceSettings::list(std::string_view key) const {
    std::vector<std::string> items;
    std::optional<std::string> text = value(key);
    if (!text)
        return items;
    std::string_view rest = *text;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view item = trim(rest.substr(0, comma));
        if (!item.empty())
            items.emplace_back(item);
        // Checked after the item is stored, so the text behind the last comma counts too: "a,,b"
        // gives "a" and "b".
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return items;
}

} // namespace platform

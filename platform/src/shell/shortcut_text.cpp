/*
 * Converts between a shortcut's bytes and its command line, and cuts a command line into program
 * and parameters. Encoding writes the count, "#" and the text as UTF-16LE; decoding reverses that
 * and also takes unmarked single-byte text. The functions work on memory alone and share no state.
 */
#include "shortcut_text.h"

#include <algorithm>
#include <cstdint>

namespace platform {

std::string encode_shortcut(std::u16string_view command_line) {
    std::u16string text;
    for (char c : std::to_string(command_line.size()))
        text += char16_t(c);
    text += u'#';
    text += command_line;
    // "a.exe" becomes the text "5#a.exe": 7 units, so 14 bytes behind the 2 of the mark.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

std::optional<std::u16string> decode_shortcut(std::string_view bytes) {
    std::u16string text;
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        // Stops before an odd last byte, which is dropped. The casts to unsigned keep bytes above
        // 0x7F from being sign-extended into the other half of the unit.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    } else {
        for (char c : bytes)
            text += char16_t(std::uint8_t(c));
    }
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos || hash == 0)
        return std::nullopt;
    const std::size_t rest = text.size() - hash - 1;
    // Clamping at each digit also keeps the number from overflowing, however many digits there
    // are. For "99#abc" the rest is 3: the first 9 gives 3, then 39 is clamped to 3 again.
    std::size_t length = 0;
    for (std::size_t i = 0; i < hash; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        // Past the end is as good as the end: the length never reads beyond the text.
        length = std::min(length * 10 + std::size_t(text[i] - u'0'), rest);
    }
    return text.substr(hash + 1, length);
}

std::optional<SplitCommand> split_command_line(std::u16string_view line) {
    SplitCommand split;
    if (!line.empty() && line[0] == u'"') {
        const std::size_t close = line.find(u'"', 1);
        if (close == std::u16string_view::npos)
            return std::nullopt;
        // For "a b" in quotes followed by c, the closing quote is at 4, so the program is the 3
        // units from 1 and the remaining line is a blank and c.
        split.program = line.substr(1, close - 1);
        line.remove_prefix(close + 1);
    } else {
        // Without a blank the search gives npos, and substr then takes the whole line as the
        // program.
        const std::size_t space = line.find(u' ');
        split.program = line.substr(0, space);
        line.remove_prefix(space == std::u16string_view::npos ? line.size() : space);
    }
    while (!line.empty() && line.front() == u' ')
        line.remove_prefix(1);
    split.parameters = line;
    // Catches an empty line, an empty pair of quotes and a bare line that starts with a blank.
    if (split.program.empty())
        return std::nullopt;
    return split;
}

} // namespace platform

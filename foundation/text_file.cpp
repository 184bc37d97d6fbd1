/*
 * Loads the rest of a resource into memory and sorts it into UTF-16 or 8-bit text by its first two
 * bytes. read_text_stream does the reading and detection, and the two wrappers convert whichever
 * output was filled to the form their caller wants.
 */
#include "foundation/text_file.h"

#include "foundation/text.h"

#include <algorithm>
#include <cstdint>

namespace liba {

namespace {

bool read_exactly(ResourceReader& reader, std::string& bytes) {
    std::size_t total = 0;
    while (total < bytes.size()) {
        // One read may deliver fewer bytes than asked for, so the loop goes on behind those
        // already stored. The int cast fits because the caller caps the buffer at kWholeText.
        const int n = reader.read(bytes.data() + total, int(bytes.size() - total));
        if (n <= 0 || std::size_t(n) > bytes.size() - total)
            return false;
        total += std::size_t(n);
    }
    return true;
}

} // namespace

bool read_text_stream(ResourceReader& reader, std::string& narrow, std::u16string& wide,
                      int max_bytes) {
    narrow.clear();
    wide.clear();
    const std::int64_t available = std::int64_t(reader.size()) - std::int64_t(reader.tell());
    // A negative limit or a position past the end becomes 0. With size 10, position 4 and limit
    // 100, the count is 6.
    const std::int64_t count = std::clamp<std::int64_t>(
        std::min<std::int64_t>(available, max_bytes), 0, std::int64_t(kWholeText));
    std::string bytes(std::size_t(count), '\0');
    if (!read_exactly(reader, bytes))
        return false;
    const bool marked =
        bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE;
    if (!marked) {
        narrow = std::move(bytes);
        return false;
    }
    // An odd length means one stray byte at the end; the text before it is still good.
    const std::size_t units = (bytes.size() - 2) / 2;
    wide.resize(units);
    for (std::size_t i = 0; i < units; ++i)
        wide[i] = char16_t(std::uint8_t(bytes[2 + 2 * i]) |
                           (std::uint16_t(std::uint8_t(bytes[3 + 2 * i])) << 8));
    return true;
}

std::u16string read_text(ResourceReader& reader, int max_bytes) {
    std::string narrow;
    std::u16string wide;
    if (read_text_stream(reader, narrow, wide, max_bytes))
        return wide;
    return widen(narrow);
}

std::string read_text_narrow(ResourceReader& reader, int max_bytes) {
    std::string narrow;
    std::u16string wide;
    // A failed read also lands here, with `narrow` empty.
    if (!read_text_stream(reader, narrow, wide, max_bytes))
        return narrow;
    std::string converted;
    to_narrow(wide.data(), wide.size(), converted);
    return converted;
}

} // namespace liba

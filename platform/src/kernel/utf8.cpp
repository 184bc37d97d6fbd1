/*
 * Converts whole strings in one pass by sizing the buffer for the worst case and then cutting it
 * to the length written; empty, oversized or failed input gives an empty string.
 */
#include "utf8.h"

#include "platform/kernel.h"

#include <climits>

namespace platform {

std::string to_utf8(std::u16string_view text) {
    if (text.empty() || text.size() > std::size_t(INT_MAX) / 4)
        return {};
    // One unit needs at most 3 bytes; a surrogate pair needs 4 for two.
    std::string out(text.size() * 3, '\0');
    int written = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(),
                                      int(out.size()), nullptr, nullptr);
    out.resize(written > 0 ? std::size_t(written) : 0);
    return out;
}

std::u16string from_utf8(std::string_view text) {
    if (text.empty() || text.size() > std::size_t(INT_MAX))
        return {};
    // No byte yields more than one unit: 4 bytes make 2.
    std::u16string out(text.size(), u'\0');
    int written =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), int(out.size()));
    out.resize(written > 0 ? std::size_t(written) : 0);
    return out;
}

} // namespace platform

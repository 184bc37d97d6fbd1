// Feeds arbitrary shortcut files to the shortcut reader: it never fails on them, the command it
// reads never runs past the file, and what it splits names a program.
#include "platform/src/shell/shortcut_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto line = platform::decode_shortcut(bytes);
    if (!line)
        return 0;
    if (line->size() > size)
        std::abort();
    const auto split = platform::split_command_line(*line);
    if (split && split->program.empty())
        std::abort();
    // What the writer makes, the reader reads back unchanged.
    if (platform::decode_shortcut(platform::encode_shortcut(*line)) != line)
        std::abort();
    return 0;
}

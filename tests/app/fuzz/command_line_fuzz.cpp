// Feeds arbitrary UTF-16 text as a handed-over command line: every text asks for one action, a
// contact id is never 0, and nothing after a NUL changes the answer.
#include "app/program/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    std::u16string text(size / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    const CommandLine line = parse_command_line(text);
    if (line.has_contact_id && (line.action != CommandLineAction::Contact || line.contact_id == 0))
        std::abort();
    const CommandLine cut = parse_command_line(command_line_text(text) + std::u16string(1, u'\0'));
    if (cut.action != line.action || cut.magic_on != line.magic_on ||
        cut.has_contact_id != line.has_contact_id || cut.contact_id != line.contact_id)
        std::abort();
    return 0;
}

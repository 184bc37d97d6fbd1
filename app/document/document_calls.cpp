// Incoming callers announced with the recording of the contact command for their number.
#include "app/document/caller_match.h"
#include "app/document/document.h"

#include "foundation/log.h"

#include <cstdint>
#include <optional>

void Document::on_caller_number(TelephoneLine& line, const std::u16string& number) {
    os::log_stream() << "Document::on_caller_number " << long(reinterpret_cast<intptr_t>(&line))
                     << " " << number << "\n";
    if (!detect_incoming)
        return;
    // Of several commands for the number, the last in the list is the one heard.
    std::vector<std::u16string> numbers;
    std::vector<const Command*> contact_commands;
    for (const Command& c : commands) {
        if (c.type == TYPE_CONTACT) {
            numbers.push_back(c.link);
            contact_commands.push_back(&c);
        }
    }
    if (std::optional<std::size_t> match = match_caller(number, numbers))
        play(*contact_commands[*match]);
}

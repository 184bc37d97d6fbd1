#include "app/program/command_line.h"

#include "foundation/text.h"

std::u16string command_line_text(const std::u16string& text) {
    return text.substr(0, text.find(u'\0'));
}

CommandLine parse_command_line(const std::u16string& raw) {
    const std::u16string text = command_line_text(raw);
    CommandLine line;
    if (text == u"auto") {
        line.action = CommandLineAction::Nothing;
    } else if (text == u"recognize") {
        line.action = CommandLineAction::Recognize;
    } else if (liba::starts_with(text, u"magic")) {
        line.action = CommandLineAction::Magic;
        line.magic_on = text == u"magic_on";
    } else if (liba::starts_with(text, u"contact ")) {
        line.action = CommandLineAction::Contact;
        // Leading digits with trailing text allowed; a number that does not fit 32 bits is no
        // id at all rather than a cut or wrapped one.
        const std::u16string rest = text.substr(8);
        int id = 0;
        if (liba::parse_int(id, rest.data(), rest.data() + rest.size()) && id != 0) {
            line.has_contact_id = true;
            line.contact_id = id;
        }
    }
    return line;
}

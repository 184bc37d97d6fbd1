// The trained commands and their store, commands.xml in the commands folder.
#include "app/document/document.h"
#include "app/document/safe_file.h"

#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/path.h"
#include "foundation/text.h"

#include "platform/msxml.h"

#include <algorithm>

namespace {

std::u16string commands_path() {
    return os::join_path(kCommandsFolder, kCommandsFile);
}

// A null node or a failed type query counts as no element, so text and comments between the
// commands are passed over.
bool is_element(const os::XmlNode& node) {
    DOMNodeType type = NODE_INVALID;
    return node && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

void delete_voice_files(const std::u16string& voice) {
    // Only a voice name stays inside the commands folder.
    if (!is_voice_name(voice))
        return;
    os::delete_file(voice_tag_path(voice));
    os::delete_file(voice_wave_path(voice));
}

} // namespace

// A match is overwritten where it stands and anything new goes to the end. The position matters:
// on_caller_number plays the last of several matches, while recognize keeps the earlier of two
// equal scores.
void Document::put_command(std::vector<Command>& list, const Command& command) {
    std::size_t index = 0;
    if (find_command(list, command, index))
        list[index] = command;
    else
        list.push_back(command);
}

void Document::remove_command(std::vector<Command>& list, const Command& command) {
    std::size_t index = 0;
    if (find_command(list, command, index))
        list.erase(list.begin() + std::ptrdiff_t(index));
}

bool Document::save_commands() {
    os::XmlNode document = os::xml_new_document();
    os::XmlNode root = os::xml_append_element(document, u"Commands");
    for (const Command& c : commands)
        c.save(os::xml_append_element(root, u"Command"));
    os::create_directories(kCommandsFolder);
    // The XML is written to the temporary path replace_file hands over, never straight to
    // commands.xml, so a failed write leaves the stored commands readable.
    const bool saved = replace_file(commands_path(), [&](const std::u16string& temporary) {
        return os::xml_save_file(document, temporary);
    });
    if (!saved)
        os::log_stream() << "Document::save_commands: commands.xml stays as it was\n";
    return saved;
}

bool Document::valid_command(const Command& command) {
    // Every stored command is trained; a voice that is no plain name could reach other folders.
    if (!is_voice_name(command.voice))
        return false;
    if (command.type == TYPE_MAGIC)
        return true;
    if (command.type == TYPE_CONTACT) {
        // The number dialled is the one stored: it must still be one of the contact's.
        const ContactInfo contact = contact_manager.get_contact(command.id);
        // Without the test for an empty link, a contact with a blank number field would match a
        // command that has no number.
        if (contact.object_id == 0 || command.link.empty())
            return false;
        // If the contact's only number changed from 100 to 200, a command stored with 100 matches
        // none of the three and is refused.
        return command.link == contact.mobile_number || command.link == contact.business_number ||
               command.link == contact.home_number;
    }
    if (command.type < TYPE_MAGIC)
        return false;
    // A system command names an action, not a file, so it has to pass before the check that the
    // file exists.
    if (liba::starts_with(command.link, kSystemCommandsPrefix))
        return true;
    return !command.link.empty() && os::FileInfo(command.link).exists();
}

// Has to run before the next save_commands, which would replace the damaged file and lose what
// could still be recovered from it.
void Document::keep_damaged_commands_file() {
    const std::u16string aside = keep_aside(commands_path());
    os::log_stream() << "Document::load_commands: commands.xml is damaged; "
                     << (aside.empty() ? std::u16string(u"it could not be moved aside")
                                       : u"kept as " + aside)
                     << "\n";
}

void Document::load_commands() {
    commands.clear();
    // Comes before the look for commands.xml, since finishing the swap can change which files the
    // commands folder holds.
    finish_interrupted_restore();
    if (!os::FileInfo(commands_path()).exists())
        return;
    os::XmlNode root = os::xml_find_child(os::xml_load_file(commands_path()), u"Commands");
    if (!root)
        keep_damaged_commands_file();
    std::vector<std::u16string> dropped;
    const int count = os::xml_child_count(root);
    for (int i = 0; i < count; ++i) {
        os::XmlNode node = os::xml_child_at(root, i);
        if (!is_element(node))
            continue;
        Command command = Command::load(node);
        // Going through put_command makes a repeated entry replace the earlier one. Refused
        // entries leave only the list here; commands.xml loses them at the next save_commands.
        if (valid_command(command))
            put_command(commands, command);
        else
            dropped.push_back(command.voice);
    }
    // Files of dropped commands go, unless a command that stays speaks with the same voice.
    for (const std::u16string& voice : dropped) {
        // Decided only after the whole list is read: a valid command further down may use the same
        // voice, and its files would already be gone.
        const bool shared = std::any_of(commands.begin(), commands.end(),
                                        [&](const Command& c) { return c.voice == voice; });
        if (!shared)
            delete_voice_files(voice);
    }
    load_magic_tags();
}

void Document::delete_command(Command& command) {
    // Files of a voice another trained command also uses stay.
    const bool shared = std::any_of(commands.begin(), commands.end(), [&](const Command& c) {
        // The command itself is still in the list at this point and has to be left out, or its
        // voice would always look shared.
        return c.voice == command.voice && !(c == command);
    });
    if (!shared)
        delete_voice_files(command.voice);
    // An empty voice marks the caller's command as untrained, so a later train picks a new voice
    // name for it.
    command.voice.clear();
    remove_command(commands, command);
    save_commands();
    // Takes a deleted magic word out of the engine and, through update_magic_state, recomputes
    // whether to listen.
    load_magic_tags();
}

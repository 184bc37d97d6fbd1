// Feeds arbitrary bytes as commands.xml: every command read must save and read back the same, a
// voice accepted as a name must keep its files inside the commands folder, and a new voice name
// is either refused or a name.
#include "app/document/command.h"

#include "tests/foundation/fuzz/fuzz_device_root.h"

#include "foundation/file.h"
#include "foundation/path.h"

#include "platform/msxml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The folder is compared with its closing backslash, so a sibling whose name merely begins the
// same does not pass. After it no further backslash may follow, which rules out subfolders, and a
// forward slash in the voice is refused as well.
bool inside_commands_folder(const std::u16string& voice) {
    const std::u16string folder = os::expand_path(kCommandsFolder) + u"\\";
    const std::u16string path = os::expand_path(voice_tag_path(voice));
    return path.compare(0, folder.size(), folder) == 0 &&
           path.find(u'\\', folder.size()) == std::u16string::npos &&
           voice.find(u"/") == voice.npos;
}

void check(const Command& read) {
    // Only accepted names are held to the folder; a voice that is_voice_name() turns down may look
    // like anything.
    if (is_voice_name(read.voice) && !inside_commands_folder(read.voice))
        std::abort();
    // An empty result means refusal and is allowed. Anything else must pass the same two tests as
    // a name that was read.
    const std::u16string made = make_voice_name(read);
    if (!made.empty() && (!is_voice_name(made) || !inside_commands_folder(made)))
        std::abort();
    os::XmlNode document = os::xml_new_document();
    os::XmlNode element =
        os::xml_append_element(os::xml_append_element(document, u"Commands"), u"Command");
    // The round trip goes through an element in memory. The tag is not among the fields compared.
    read.save(element);
    const Command again = Command::load(element);
    if (again.type != read.type || again.name != read.name || again.link != read.link ||
        again.id != read.id || again.voice != read.voice)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process: the device root and COM stay set up for all later inputs.
    static const bool ready = fuzz_support::ensure_private_device_root() &&
                              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!ready)
        std::abort();
    // Inputs above 262,144 bytes are skipped.
    if (size > 0x40000)
        return 0;
    {
        os::File file(u"\\Temp\\commands.xml", os::File::WRITE);
        if (!file.is_open() || file.write(data, int(size)) != int(size))
            std::abort();
    }
    os::XmlNode root = os::xml_find_child(os::xml_load_file(u"\\Temp\\commands.xml"), u"Commands");
    const int count = os::xml_child_count(root);
    // At most 2,000 children are checked, which bounds the time one input can take.
    for (int i = 0; i < count && i < 2000; ++i) {
        os::XmlNode node = os::xml_child_at(root, i);
        DOMNodeType type = NODE_INVALID;
        // Text and comment nodes are children too; only elements are read as commands.
        if (node && SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT)
            check(Command::load(node));
    }
    return 0;
}

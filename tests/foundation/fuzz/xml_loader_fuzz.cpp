// Feeds arbitrary bytes to the XML loader, as UTF-16 text and as a file of any encoding. A
// document that loads is walked, saved and loaded again; its second save must equal the first.
#include "foundation/file.h"
#include "foundation/xml.h"
#include "tests/foundation/fuzz/fuzz_device_root.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::u16string& path) {
    os::File file(path, os::File::READ);
    std::string bytes(std::size_t(file.size()), '\0');
    if (!bytes.empty() && file.read(bytes.data(), int(bytes.size())) != int(bytes.size()))
        std::abort();
    return bytes;
}

// Visits nodes with an explicit stack, so deep nesting does not use up the call stack, and the
// budget of 5000 nodes bounds the time spent on a large document.
void walk(const os::XmlNode& document) {
    int budget = 5000;
    std::vector<os::XmlNode> pending{document};
    while (!pending.empty() && budget-- > 0) {
        os::XmlNode node = pending.back();
        pending.pop_back();
        std::u16string value;
        os::xml_get_attribute(node, u"type", value);
        os::xml_find_child(node, u"Command");
        if (os::xml_child_count(node) == 0)
            continue;
        for (os::XmlNode child = os::xml_child_at(node, 0); child;) {
            pending.push_back(child);
            // A fresh pointer in each pass stays null when there is no further sibling, which ends
            // the loop.
            os::XmlNode next;
            child->get_nextSibling(&next);
            child = next;
        }
    }
}

void check(const os::XmlNode& document) {
    // Null means the input did not load, which is an acceptable outcome for arbitrary bytes.
    if (!document)
        return;
    walk(document);
    if (!os::xml_save_file(document, u"\\Temp\\fuzz_a.xml"))
        std::abort();
    const os::XmlNode again = os::xml_load_file(u"\\Temp\\fuzz_a.xml");
    if (!again || !os::xml_save_file(again, u"\\Temp\\fuzz_b.xml"))
        std::abort();
    // The first save may differ from the input in form, so only the two saves are compared.
    if (read_file(u"\\Temp\\fuzz_a.xml") != read_file(u"\\Temp\\fuzz_b.xml"))
        std::abort();
    os::XmlNode root;
    // A document can have comments or other nodes before its root, so the first element among the
    // children is searched for.
    for (int i = 0; i < os::xml_child_count(again) && !root; ++i) {
        os::XmlNode child = os::xml_child_at(again, i);
        DOMNodeType type = NODE_INVALID;
        child->get_nodeType(&type);
        if (type == NODE_ELEMENT)
            root = child;
    }
    if (!root || !os::xml_set_attribute(os::xml_append_element(root, u"Command"), u"id", u"1"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static is initialised once per process, so the device root and COM are set up on the first
    // input only.
    static const bool ready = fuzz_support::ensure_private_device_root() &&
                              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!ready)
        std::abort();
    if (size > 0x40000)
        return 0;
    std::u16string text(size / 2, u'\0');
    // Joins the bytes low byte first whatever the host's byte order: 3C 00 gives "<".
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    check(os::xml_load_string(text));
    {
        // The block closes the file before the loader opens it.
        os::File file(u"\\Temp\\fuzz.xml", os::File::WRITE);
        if (!file.is_open() || file.write(data, int(size)) != int(size))
            std::abort();
    }
    check(os::xml_load_file(u"\\Temp\\fuzz.xml"));
    return 0;
}

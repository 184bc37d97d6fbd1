#include "xml_store.h"

#include "utf8_text.h"

#include <algorithm>
#include <vector>

namespace platform::com {

namespace {

// Doctypes and text outside the root become nodes only so that the check below can refuse them.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                 pugi::parse_doctype | pugi::parse_fragment;

bool attributes_unique(pugi::xml_node element, std::vector<std::string_view>& names) {
    names.clear();
    for (pugi::xml_attribute attribute : element.attributes())
        names.emplace_back(attribute.name());
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Walks the whole tree without recursion, so that deep nesting cannot exhaust the stack.
bool tree_acceptable(const pugi::xml_document& tree) {
    std::vector<std::string_view> names;
    int roots = 0;
    for (pugi::xml_node top : tree.children()) {
        switch (top.type()) {
        case pugi::node_element:
            ++roots;
            break;
        case pugi::node_comment:
        case pugi::node_pi:
            break;
        default:
            return false;
        }
    }
    if (roots != 1)
        return false;
    pugi::xml_node node = tree.first_child();
    while (node) {
        if (node.type() == pugi::node_element && !attributes_unique(node, names))
            return false;
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == tree)
                node = pugi::xml_node();
        }
        if (node)
            node = node.next_sibling();
    }
    return true;
}

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.append(static_cast<const char*>(data), size);
    }

private:
    std::string& out_;
};

bool is_name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool is_name_char(unsigned char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

bool parse_document(XmlStore& store, std::string_view bytes, bool bytes_are_utf8) {
    const pugi::xml_encoding encoding = bytes_are_utf8 ? pugi::encoding_utf8 : pugi::encoding_auto;
    pugi::xml_parse_result result =
        store.tree.load_buffer(bytes.data(), bytes.size(), kParseFlags, encoding);
    bool ok = result && (result.encoding != pugi::encoding_utf8 || is_valid_utf8(bytes)) &&
              tree_acceptable(store.tree);
    if (!ok)
        store.tree.reset();
    store.limbo = store.tree.prepend_child(pugi::node_element);
    ++store.generation;
    return ok;
}

bool serialize_document(const XmlStore& store, std::string& out) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    StringWriter writer(out);
    bool has_root = false;
    for (pugi::xml_node node = store.first_child(store.tree); node; node = node.next_sibling()) {
        has_root = has_root || node.type() == pugi::node_element;
        node.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    }
    return has_root;
}

bool is_xml_name(std::string_view name) {
    if (name.empty() || !is_name_start(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

} // namespace platform::com

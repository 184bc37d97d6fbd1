#include "xml_store.h"

#include "utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform::com {

namespace {

// Doctypes and text outside the root become nodes only so that the check below can refuse them.
// References are left in place and decoded below, since the parser would cut a text short at a
// reference to character zero.
constexpr unsigned kParseFlags = (pugi::parse_default & ~pugi::parse_escapes) |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                 pugi::parse_fragment;

bool is_digit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The character a reference at the start of `text` names, and the reference's length; zero
// length when it is no reference, which then stays as it stands, "&" included. A numeric
// reference beyond Unicode gives a character past U+10FFFF.
std::size_t read_reference(std::string_view text, char32_t& c) {
    static constexpr struct {
        std::string_view name;
        char value;
    } kNamed[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    for (const auto& named : kNamed) {
        if (text.substr(0, named.name.size()) == named.name) {
            c = char32_t(named.value);
            return named.name.size();
        }
    }
    if (text.substr(0, 2) != "&#")
        return 0;
    const bool hex = text.size() > 2 && text[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t first_digit = i;
    std::uint32_t value = 0;
    for (; i < text.size() && is_digit(text[i], hex); ++i) {
        const char d = text[i];
        const std::uint32_t digit =
            d <= '9' ? std::uint32_t(d - '0') : std::uint32_t((d | 0x20) - 'a' + 10);
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i == first_digit || i >= text.size() || text[i] != ';')
        return 0;
    c = char32_t(value);
    return i + 1;
}

// Decodes the references of a text; false when one names a character no document may hold.
bool decode_references(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t length = text[i] == '&' ? read_reference(text.substr(i), c) : 0;
        if (length == 0) {
            out += text[i++];
            continue;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0)
            return false;
        append_utf8(out, c);
        i += length;
    }
    return true;
}

bool decode_text(pugi::xml_node node, std::string& scratch) {
    if (!decode_references(node.value(), scratch) || !is_xml_text(scratch))
        return false;
    return node.set_value(scratch.c_str());
}

// Names are checked as they stand; texts and attribute values after their references are
// decoded. Everything must be characters an XML document may hold.
bool node_acceptable(pugi::xml_node node, std::string& scratch) {
    if (!is_xml_text(node.name()))
        return false;
    switch (node.type()) {
    case pugi::node_pcdata:
        return decode_text(node, scratch);
    case pugi::node_element:
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (!is_xml_text(attribute.name()) || !decode_references(attribute.value(), scratch) ||
                !is_xml_text(scratch) || !attribute.set_value(scratch.c_str()))
                return false;
        }
        return true;
    default:
        return is_xml_text(node.value());
    }
}

bool attributes_unique(pugi::xml_node element, std::vector<std::string_view>& names) {
    names.clear();
    for (pugi::xml_attribute attribute : element.attributes())
        names.emplace_back(attribute.name());
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Walks the whole tree without recursion, so that deep nesting cannot exhaust the stack.
bool tree_acceptable(pugi::xml_document& tree) {
    std::vector<std::string_view> names;
    std::string scratch;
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
        if (!node_acceptable(node, scratch))
            return false;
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

bool is_xml_name(std::string_view name) {
    if (name.empty() || !is_name_start(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [](char c) { return is_name_char(static_cast<unsigned char>(c)); });
}

} // namespace platform::com

#pragma once
// One parsed XML tree, shared by a document and every node object made from it.
#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::com {

struct XmlStore {
    pugi::xml_document tree;
    // First child of the tree's root, never shown: holds elements created but not yet appended,
    // since every node lives inside its tree.
    pugi::xml_node limbo;
    // Changes with every change of the tree, so that node lists know when to look again.
    std::uint64_t generation = 0;

    XmlStore() { limbo = tree.append_child(pugi::node_element); }
    XmlStore(const XmlStore&) = delete;
    XmlStore& operator=(const XmlStore&) = delete;

    pugi::xml_node first_child(pugi::xml_node node) const {
        pugi::xml_node child = node.first_child();
        return child == limbo ? child.next_sibling() : child;
    }
    pugi::xml_node next_sibling(pugi::xml_node node) const {
        return node.parent() == limbo ? pugi::xml_node() : node.next_sibling();
    }
};

// Parses UTF-8 text, or bytes of any encoding the text declares or marks, into `store` (which
// must be new). False for anything that is not one well-formed document: a document type
// declaration, no root element or more than one, text outside the root, repeated attributes,
// malformed UTF-8.
bool parse_document(XmlStore& store, std::string_view bytes, bool bytes_are_utf8);

// The document as UTF-8 text with an XML declaration; false when it has no root element.
bool serialize_document(const XmlStore& store, std::string& out);

// An XML name: a letter, "_" or ":" (or any character beyond ASCII) first, then also digits,
// "-" and ".".
bool is_xml_name(std::string_view name);

} // namespace platform::com

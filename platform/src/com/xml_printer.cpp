#include "xml_store.h"

#include <algorithm>

namespace platform::com {

namespace {

enum Indent : unsigned { kNewline = 1, kIndent = 2 };

// Deeper elements are indented no further, so that a saved document grows with its nodes, not
// with the square of its depth.
constexpr int kDeepestIndent = 32;

bool is_text(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Empty text says nothing and would turn "<a />" into "<a></a>"; it is left out.
pugi::xml_node printable(pugi::xml_node node) {
    while (node && node.type() == pugi::node_pcdata && *node.value() == 0)
        node = node.next_sibling();
    return node;
}

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void append_reference(std::string& out, char c) {
    out += "&#";
    out += std::to_string(int(static_cast<unsigned char>(c)));
    out += ';';
}

// Appends one character of a text or an attribute value, escaped where a reader would take it
// for markup or change it: a raw carriage return becomes a line feed, and an attribute's tabs and
// line breaks become spaces.
void append_escaped(std::string& out, char c, bool in_attribute) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += in_attribute ? "&quot;" : "\"";
        break;
    case '\t':
    case '\n':
        if (in_attribute)
            append_reference(out, c);
        else
            out += c;
        break;
    case '\r':
        append_reference(out, c);
        break;
    default:
        out += c;
    }
}

// Text of nothing but white space is written as references, since a reader drops it.
void print_text(std::string& out, const char* text) {
    bool all_space = true;
    for (const char* c = text; *c && all_space; ++c)
        all_space = is_xml_space(*c);
    for (const char* c = text; *c; ++c) {
        if (all_space)
            append_reference(out, *c);
        else
            append_escaped(out, *c, false);
    }
}

void print_attribute_value(std::string& out, const char* text) {
    for (const char* c = text; *c; ++c)
        append_escaped(out, *c, true);
}

// "]]>" would end the section early, so the section is split before its ">".
void print_cdata(std::string& out, std::string_view text) {
    std::size_t start = 0;
    do {
        const std::size_t end = text.find("]]>", start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 2;
        out += "<![CDATA[";
        out.append(text.substr(start, stop - start));
        out += "]]>";
        start = stop;
    } while (start < text.size());
}

// Prints the start of `element`; true when it has children to print before its end tag.
bool print_start(std::string& out, pugi::xml_node element) {
    out += '<';
    out += element.name();
    for (pugi::xml_attribute attribute : element.attributes()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        print_attribute_value(out, attribute.value());
        out += '"';
    }
    if (printable(element.first_child())) {
        out += '>';
        return true;
    }
    out += " />";
    return false;
}

void print_indent(std::string& out, unsigned indent, int depth) {
    if (indent & kNewline)
        out += '\n';
    if (indent & kIndent)
        out.append(std::size_t(std::min(depth, kDeepestIndent)), '\t');
}

// Elements, comments and instructions start on lines of their own, indented by depth, unless
// text comes before them; text is printed exactly. Walks without recursion, so that deep
// nesting cannot exhaust the stack.
void print_tree(std::string& out, pugi::xml_node root) {
    unsigned indent = kIndent;
    int depth = 0;
    pugi::xml_node node = root;
    for (;;) {
        if (is_text(node)) {
            if (node.type() == pugi::node_pcdata)
                print_text(out, node.value());
            else
                print_cdata(out, node.value());
            indent = 0;
        } else {
            print_indent(out, indent, depth);
            indent = kNewline | kIndent;
            if (node.type() == pugi::node_element) {
                if (print_start(out, node)) {
                    node = printable(node.first_child());
                    ++depth;
                    continue;
                }
            } else if (node.type() == pugi::node_comment) {
                out += "<!--";
                out += node.value();
                out += "-->";
            } else if (node.type() == pugi::node_pi) {
                out += "<?";
                out += node.name();
                if (*node.value()) {
                    out += ' ';
                    out += node.value();
                }
                out += "?>";
            }
        }
        for (;;) {
            if (node == root) {
                print_indent(out, indent & kNewline, 0);
                return;
            }
            if (pugi::xml_node next = printable(node.next_sibling())) {
                node = next;
                break;
            }
            node = node.parent();
            --depth;
            print_indent(out, indent, depth);
            out += "</";
            out += node.name();
            out += '>';
            indent = kNewline | kIndent;
        }
    }
}

} // namespace

bool serialize_document(const XmlStore& store, std::string& out) {
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    bool has_root = false;
    for (pugi::xml_node node = store.first_child(store.tree); node; node = node.next_sibling()) {
        has_root = has_root || node.type() == pugi::node_element;
        print_tree(out, node);
    }
    return has_root;
}

} // namespace platform::com

/*
 * Converts a skin between its XML source and a SkinSource, and text between UTF-8 and UTF-16. For
 * reading, parse_skin_xml loads a DOM, finds the document element and gives it to a Parser, which
 * walks the children once in document order. Styles are merged into an element as it is read, so a
 * style must stand before its users. A fault sets the parser's error text and travels up as false.
 * For writing, write_skin_xml concatenates the text without a DOM, and attr escapes the values.
 */
#include "tools/skin/skin_xml.h"

#include "foundation/text.h"
#include "foundation/xml.h"
#include "platform/kernel.h"

#include <limits>
#include <map>
#include <set>
#include <utility>

namespace skin_tools {
namespace {

using os::XmlNode;

std::u16string node_name(const XmlNode& node) {
    CComBSTR name;
    node->get_nodeName(&name);
    return name.str();
}

// Comments, processing instructions and blank text are DOM nodes too, so each walk over children
// needs this test to skip them.
bool is_element(const XmlNode& node) {
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    return type == NODE_ELEMENT;
}

// Kinds and names of the properties an element took from its styles and has not yet replaced.
using Inherited = std::set<std::pair<std::u16string, std::u16string>>;

// Stops right after the erase, which invalidates the iterator. One removal is enough: merge_list
// leaves a single entry per name, and an element's own properties are added only after its styles
// are merged.
template <typename List>
void drop_named(List& list, const std::u16string& name) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == name) {
            list.erase(it);
            return;
        }
    }
}

void drop_property(Element& e, const std::u16string& kind, const std::u16string& name) {
    if (kind == u"int")
        drop_named(e.integers, name);
    else if (kind == u"point")
        drop_named(e.points, name);
    else if (kind == u"string")
        drop_named(e.strings, name);
    else if (kind == u"color")
        drop_named(e.colors, name);
    else if (kind == u"font")
        drop_named(e.fonts, name);
    else if (kind == u"picture")
        std::erase_if(e.pictures, [&](const PictureProperty& p) { return p.name == name; });
}

// A later style replaces what an earlier one gave under the same kind and name.
template <typename List>
void merge_list(List& into, const List& from, const char16_t* kind, Inherited& inherited) {
    for (const auto& item : from) {
        // Dropping before appending keeps one entry per name and moves it to the end: a style with
        // A=1, B=2 followed by one with A=3 leaves B=2, A=3. A name repeated inside one style ends
        // with its last value.
        drop_named(into, item.first);
        into.push_back(item);
        inherited.insert({kind, item.first});
    }
}

// The kind strings must equal the XML element names, because property() looks up the pair of node
// name and property name in this set.
void merge_style(Element& e, const Element& style, Inherited& inherited) {
    merge_list(e.integers, style.integers, u"int", inherited);
    merge_list(e.points, style.points, u"point", inherited);
    merge_list(e.strings, style.strings, u"string", inherited);
    merge_list(e.colors, style.colors, u"color", inherited);
    merge_list(e.fonts, style.fonts, u"font", inherited);
    // Pictures are structs rather than pairs with a first member, so merge_list cannot take them;
    // the steps are the same.
    for (const PictureProperty& p : style.pictures) {
        std::erase_if(e.pictures, [&](const PictureProperty& q) { return q.name == p.name; });
        e.pictures.push_back(p);
        inherited.insert({u"picture", p.name});
    }
}

// Reads one document. After a false result the output objects may be half filled, so the caller
// must discard them, as parse_skin_xml does.
class Parser {
public:
    std::string error;

    // Keeps only the first message, and returns false so that a caller can report and leave in one
    // statement.
    bool fail(const std::string& message) {
        if (error.empty())
            error = message;
        return false;
    }

    bool text(const XmlNode& node, const char16_t* attribute, std::u16string& out) {
        if (os::xml_get_attribute(node, attribute, out))
            return true;
        return fail("<" + liba::narrow(node_name(node)) + "> lacks attribute " +
                    liba::narrow(attribute));
    }

    // Clears the output first so that no earlier value survives when the attribute is absent.
    // Returning true lets the call stand in a condition beside text().
    bool optional_text(const XmlNode& node, const char16_t* attribute, std::u16string& out) {
        out.clear();
        os::xml_get_attribute(node, attribute, out);
        return true;
    }

    // Both bounds are allowed values, and out is set only on success. The text is parsed as an int
    // first, so bounds wider than int would have no effect. With bounds 0 and 255, "255" passes
    // and "256" fails.
    bool number(const XmlNode& node, const char16_t* attribute, long long low, long long high,
                long long& out) {
        std::u16string value;
        int parsed = 0;
        if (!text(node, attribute, value))
            return false;
        if (!liba::string_to_int(value, parsed) || parsed < low || parsed > high)
            return fail("attribute " + liba::narrow(attribute) + "=\"" + liba::narrow(value) +
                        "\" of <" + liba::narrow(node_name(node)) + "> is not a number from " +
                        std::to_string(low) + " to " + std::to_string(high));
        out = parsed;
        return true;
    }

    bool property(const XmlNode& node, Element& e, Inherited& inherited) {
        std::u16string kind = node_name(node), name;
        if (!text(node, u"name", name))
            return false;
        // The erase succeeds only the first time a pair is found. With an inherited int A=1 and
        // own entries A=2 and A=3, the first own entry removes the 1 and the second removes
        // nothing, so 2 and 3 both stay in the list.
        if (inherited.erase({kind, name}))
            drop_property(e, kind, name);
        long long a = 0, b = 0, c = 0, d = 0;
        if (kind == u"int") {
            if (!number(node, u"value", std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), a))
                return false;
            e.integers.emplace_back(name, std::int32_t(a));
        } else if (kind == u"point") {
            if (!number(node, u"x", -32768, 32767, a) || !number(node, u"y", -32768, 32767, b))
                return false;
            e.points.push_back({name, {std::int16_t(a), std::int16_t(b)}});
        } else if (kind == u"string") {
            std::u16string value;
            if (!text(node, u"value", value))
                return false;
            e.strings.emplace_back(name, value);
        } else if (kind == u"color") {
            if (!number(node, u"r", 0, 255, a) || !number(node, u"g", 0, 255, b) ||
                !number(node, u"b", 0, 255, c) || !number(node, u"a", 0, 255, d))
                return false;
            e.colors.emplace_back(name, ui::Colour{std::uint8_t(a), std::uint8_t(b),
                                                   std::uint8_t(c), std::uint8_t(d)});
        } else if (kind == u"font") {
            std::u16string desc;
            if (!text(node, u"text", desc))
                return false;
            e.fonts.emplace_back(name, desc);
        } else if (kind == u"picture") {
            PictureProperty p;
            p.name = name;
            std::u16string points;
            if (!text(node, u"file", p.picture) || !text(node, u"points", points) ||
                !number(node, u"stretch", 0, 1, a))
                return false;
            p.stretch = a != 0;
            const char16_t* at = points.data();
            const char16_t* end = at + points.size();
            // The numbers fill the array in order: "0 0 4 4 20 20 24 24" gives the source corners
            // (0,0) and (24,24) around the inner corners (4,4) and (20,20). A null from parse_int
            // counts as a missing number, and the range check keeps the 16-bit cast exact.
            for (std::uint16_t& v : p.points) {
                int n = 0;
                at = at ? liba::parse_int(n, at, end) : nullptr;
                if (!at || n < 0 || n > 65535)
                    return fail("picture " + liba::narrow(name) +
                                " needs eight numbers from 0 to 65535 in points");
                v = std::uint16_t(n);
            }
            if (liba::skip_spaces(at, end) != end)
                return fail("picture " + liba::narrow(name) + " has more than eight points");
            e.pictures.push_back(p);
        } else {
            return fail("unknown property element <" + liba::narrow(kind) + ">");
        }
        return true;
    }

    // Properties of the styles named by "use", in order, come first; the element's own
    // properties replace inherited ones of the same kind and name.
    bool inherit(const XmlNode& node, Element& e, Inherited& inherited) {
        std::u16string use;
        optional_text(node, u"use", use);
        const char16_t* at = use.data();
        const char16_t* end = at + use.size();
        while ((at = liba::skip_spaces(at, end)) != end) {
            const char16_t* stop = at;
            while (stop != end && *stop != u' ' && *stop != u'\t' && *stop != u'\n' &&
                   *stop != u'\r')
                ++stop;
            const std::u16string style(at, stop);
            at = stop;
            // The map holds only styles that were read completely, so a style that names itself is
            // reported as undefined too.
            const auto found = styles_.find(style);
            if (found == styles_.end())
                return fail("<" + liba::narrow(node_name(node)) + "> uses the style " +
                            liba::narrow(style) + ", which is not defined before it");
            // Copies the property lists only, so the element keeps the name read from its own
            // node.
            merge_style(e, found->second, inherited);
        }
        return true;
    }

    // For a form, the form argument points to the same object as e and opens the control and auto
    // branches. Controls, globals and styles pass null, so those two names fall through to
    // property() and are refused; controls therefore cannot nest.
    bool element(const XmlNode& node, Element& e, Form* form) {
        if (!text(node, u"name", e.name))
            return false;
        Inherited inherited;
        // Styles are merged before any child is read, because property() replaces only what is
        // already recorded as inherited.
        if (!inherit(node, e, inherited))
            return false;
        for (int i = 0, n = os::xml_child_count(node); i < n; ++i) {
            XmlNode child = os::xml_child_at(node, i);
            if (!child || !is_element(child))
                continue;
            std::u16string kind = node_name(child);
            if (form && kind == u"control") {
                Element c;
                if (!element(child, c, nullptr))
                    return false;
                form->controls.push_back(std::move(c));
            } else if (form && kind == u"auto") {
                std::u16string control, cls;
                if (!text(child, u"control", control) || !text(child, u"class", cls))
                    return false;
                form->autos.emplace_back(control, cls);
            } else if (!property(child, e, inherited)) {
                return false;
            }
        }
        return true;
    }

    bool skin(const XmlNode& root, SkinSource& s) {
        if (node_name(root) != u"skin")
            return fail("the document element must be <skin>");
        if (!text(root, u"name", s.name) || !optional_text(root, u"devices", s.devices))
            return false;
        // Sections may come in any order, except that a style must precede its users; entries of
        // one kind keep their document order.
        for (int i = 0, n = os::xml_child_count(root); i < n; ++i) {
            XmlNode child = os::xml_child_at(root, i);
            if (!child || !is_element(child))
                continue;
            std::u16string kind = node_name(child);
            if (kind == u"resolution") {
                long long w = 0, h = 0;
                if (!number(child, u"width", 1, 32767, w) || !number(child, u"height", 1, 32767, h))
                    return false;
                s.resolutions.push_back({std::int32_t(w), std::int32_t(h)});
            } else if (kind == u"picturefile") {
                std::u16string name;
                if (!text(child, u"name", name))
                    return false;
                s.pictures.push_back(name);
            } else if (kind == u"fontdesc") {
                std::u16string desc;
                if (!text(child, u"text", desc))
                    return false;
                s.fonts.push_back(desc);
            } else if (kind == u"form") {
                Form f;
                if (!element(child, f, &f))
                    return false;
                s.forms.push_back(std::move(f));
            } else if (kind == u"global") {
                Element g;
                if (!element(child, g, nullptr))
                    return false;
                s.globals.push_back(std::move(g));
            } else if (kind == u"style") {
                Element style;
                if (!element(child, style, nullptr))
                    return false;
                // Without this test, emplace would silently keep the first style of that name and
                // ignore the second.
                if (styles_.count(style.name))
                    return fail("the style " + liba::narrow(style.name) + " is defined twice");
                // The pair builds its key from style.name before its value takes the moved style,
                // so the key is a full copy.
                styles_.emplace(style.name, std::move(style));
            } else {
                return fail("unknown element <" + liba::narrow(kind) + "> in <skin>");
            }
        }
        return true;
    }

private:
    // Finished styles by name, each with its inherited properties already merged in.
    std::map<std::u16string, Element> styles_;
};

// Works through the input one character at a time, so the ampersands it writes are not escaped
// again.
std::u16string escape(const std::u16string& text) {
    std::u16string out;
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        // An XML parser turns a literal tab or line break in an attribute value into a space.
        // Written as character references, a newline as number 10, they come back unchanged.
        case u'\t':
        case u'\n':
        case u'\r':
            out += u"&#" + liba::widen(std::to_string(int(c))) + u";";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::u16string attr(const char16_t* name, const std::u16string& value) {
    return std::u16string(u" ") + name + u"=\"" + escape(value) + u"\"";
}

std::u16string attr(const char16_t* name, long long value) {
    return attr(name, liba::widen(std::to_string(value)));
}

// Writes the elements and attributes that Parser::property reads, so the two must change together.
// Grouping by kind loses the source's order between kinds but keeps the order within each list.
void write_properties(const Element& e, const std::u16string& indent, std::u16string& out) {
    for (const auto& [name, v] : e.integers)
        out += indent + u"<int" + attr(u"name", name) + attr(u"value", v) + u"/>\n";
    for (const auto& [name, v] : e.points)
        out += indent + u"<point" + attr(u"name", name) + attr(u"x", v.first) +
               attr(u"y", v.second) + u"/>\n";
    for (const auto& [name, v] : e.strings)
        out += indent + u"<string" + attr(u"name", name) + attr(u"value", v) + u"/>\n";
    for (const PictureProperty& p : e.pictures) {
        std::string points;
        for (int i = 0; i < 8; ++i)
            points += (i ? " " : "") + std::to_string(p.points[i]);
        out += indent + u"<picture" + attr(u"name", p.name) + attr(u"file", p.picture) +
               attr(u"points", liba::widen(points)) + attr(u"stretch", p.stretch ? 1 : 0) + u"/>\n";
    }
    for (const auto& [name, c] : e.colors)
        out += indent + u"<color" + attr(u"name", name) + attr(u"r", c.red) + attr(u"g", c.green) +
               attr(u"b", c.blue) + attr(u"a", c.alpha) + u"/>\n";
    for (const auto& [name, desc] : e.fonts)
        out += indent + u"<font" + attr(u"name", name) + attr(u"text", desc) + u"/>\n";
}

} // namespace

// Sets error only on failure and replaces out only on success, so a failed parse leaves the
// caller's previous skin as it was.
bool parse_skin_xml(const std::u16string& text, SkinSource& out, std::string& error) {
    XmlNode document = os::xml_load_string(text);
    if (!document) {
        error = "the source is not well-formed XML";
        return false;
    }
    XmlNode root;
    // The XML declaration and comments can stand before the document element, so the first child
    // that is an element is taken.
    for (int i = 0, n = os::xml_child_count(document); i < n && !root; ++i) {
        XmlNode child = os::xml_child_at(document, i);
        if (child && is_element(child))
            root = child;
    }
    if (!root) {
        error = "the source has no document element";
        return false;
    }
    Parser parser;
    SkinSource source;
    if (!parser.skin(root, source)) {
        error = parser.error;
        return false;
    }
    out = std::move(source);
    return true;
}

std::u16string write_skin_xml(const SkinSource& s) {
    std::u16string out = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += u"<skin" + attr(u"name", s.name) + attr(u"devices", s.devices) + u">\n";
    for (const auto& r : s.resolutions)
        out += u"  <resolution" + attr(u"width", r.width) + attr(u"height", r.height) + u"/>\n";
    for (const auto& p : s.pictures)
        out += u"  <picturefile" + attr(u"name", p) + u"/>\n";
    for (const auto& f : s.fonts)
        out += u"  <fontdesc" + attr(u"text", f) + u"/>\n";
    for (const Form& f : s.forms) {
        out += u"  <form" + attr(u"name", f.name) + u">\n";
        write_properties(f, u"    ", out);
        for (const auto& [control, cls] : f.autos)
            out += u"    <auto" + attr(u"control", control) + attr(u"class", cls) + u"/>\n";
        for (const Element& c : f.controls) {
            out += u"    <control" + attr(u"name", c.name) + u">\n";
            write_properties(c, u"      ", out);
            out += u"    </control>\n";
        }
        out += u"  </form>\n";
    }
    for (const Element& g : s.globals) {
        out += u"  <global" + attr(u"name", g.name) + u">\n";
        write_properties(g, u"    ", out);
        out += u"  </global>\n";
    }
    out += u"</skin>\n";
    return out;
}

// The first call, without a buffer, returns the length in UTF-16 units, and the second fills the
// string: the two bytes C3 A9 give a length of 1. Passing the size instead of -1 leaves the
// terminator out of the count. A failed count gives an empty string.
std::u16string from_utf8(const std::string& text) {
    // The API takes an int length and fails for zero, so empty and longer texts return early.
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::u16string out(std::size_t(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// Uses the same two calls as from_utf8 in the other direction: the single unit 00E9 is counted as
// 2 bytes. The last two arguments must be null for CP_UTF8, or the call fails.
std::string to_utf8(const std::u16string& text) {
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

} // namespace skin_tools

#pragma once
// XML documents over the platform's document object model. Nodes are counted interface pointers;
// a document is handled as a node too. Failures give a null node, false or 0, never an error.
// The calling thread must have initialised COM.
#include "platform/com_ptr.h"
#include "platform/msxml.h"

#include <string>

namespace os {

using XmlNode = CComPtr<IXMLDOMNode>;

XmlNode xml_new_document();
// The document only when the file loads and parses.
XmlNode xml_load_file(const std::u16string& path);
// An XML declaration at the start of the text is skipped before parsing.
XmlNode xml_load_string(const std::u16string& text);
// False also when the node is not a document.
bool xml_save_file(const XmlNode& node, const std::u16string& path);

// All child nodes count, texts and comments included.
int xml_child_count(const XmlNode& node);
XmlNode xml_child_at(const XmlNode& node, int index);
// The first direct child whose node name equals `name` exactly.
XmlNode xml_find_child(const XmlNode& node, const std::u16string& name);
// Creates an element in the node's document and appends it to the node.
XmlNode xml_append_element(const XmlNode& node, const std::u16string& name);
// False when the node is not an element or the document cannot hold the name or the value.
bool xml_set_attribute(const XmlNode& element, const std::u16string& name,
                       const std::u16string& value);
// False (and `out` unchanged) when the node has no such attribute.
bool xml_get_attribute(const XmlNode& node, const std::u16string& name, std::u16string& out);

} // namespace os

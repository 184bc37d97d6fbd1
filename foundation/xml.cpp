/*
 * Wraps the MSXML document object model in small functions for loading, building, searching and
 * saving XML trees. Documents and elements are both passed around as XmlNode, and functions that
 * need the narrower interface query for it. Failures come back as a null node, false or 0 instead
 * of an HRESULT, and a null node is accepted as input, so lookups can be chained and tested once
 * at the end. COM must already be initialised on the calling thread.
 */
#include "foundation/xml.h"

#include "foundation/path.h"

namespace os {

namespace {

CComPtr<IXMLDOMDocument> create_document() {
    CComPtr<IXMLDOMDocument> document;
    if (FAILED(document.CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL)))
        return nullptr;
    return document;
}

XmlNode as_node(const CComPtr<IXMLDOMDocument>& document) {
    return XmlNode(document.get());
}

// A BSTR of the text; false when it could not be made (an empty text is always fine).
bool make_bstr(const std::u16string& text, CComBSTR& out) {
    out = CComBSTR(text);
    return out.m_str != nullptr || text.empty();
}

} // namespace

XmlNode xml_new_document() {
    // If no document could be created, the null pointer passes through and the result is a null
    // node.
    return as_node(create_document());
}

XmlNode xml_load_file(const std::u16string& path) {
    CComPtr<IXMLDOMDocument> document = create_document();
    if (!document)
        return nullptr;
    // Loading is asynchronous by default, and load could then return before the tree is complete.
    document->put_async(VARIANT_FALSE);
    CComVariant source(expand_path(path));
    // The variant holds a string only if its BSTR could be allocated.
    if (source.vt != VT_BSTR)
        return nullptr;
    VARIANT_BOOL ok = VARIANT_FALSE;
    // Both tests are needed: a file that cannot be parsed yields S_FALSE, which FAILED does not
    // catch, and only `ok` tells.
    if (FAILED(document->load(source, &ok)) || ok != VARIANT_TRUE)
        return nullptr;
    return as_node(document);
}

XmlNode xml_load_string(const std::u16string& text) {
    std::size_t start = 0;
    // The string is already UTF-16, and a declaration naming another encoding, such as utf-8, can
    // make loadXML refuse it, so the leading declaration is cut off. In "<?xml?><a/>" the "?>" is
    // found at 5 and parsing starts at 7. Without a closing "?>" the text is passed on whole.
    if (text.size() >= 5 && text[0] == u'<' && text[1] == u'?') {
        const std::size_t close = text.find(u"?>");
        if (close != std::u16string::npos)
            start = close + 2;
    }
    CComPtr<IXMLDOMDocument> document = create_document();
    if (!document)
        return nullptr;
    document->put_async(VARIANT_FALSE);
    // Keeps the parser from fetching external DTDs and entities; with validation off as well, the
    // text need only be well formed.
    document->put_resolveExternals(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    CComBSTR body;
    if (!make_bstr(text.substr(start), body))
        return nullptr;
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (FAILED(document->loadXML(body, &ok)) || ok != VARIANT_TRUE)
        return nullptr;
    return as_node(document);
}

bool xml_save_file(const XmlNode& node, const std::u16string& path) {
    // Only the document node itself offers this interface, so passing an element returns false and
    // saves nothing.
    CComQIPtr<IXMLDOMDocument> document(node.get());
    if (!document)
        return false;
    CComVariant destination(expand_path(path));
    if (destination.vt != VT_BSTR)
        return false;
    return SUCCEEDED(document->save(destination));
}

// Counts child nodes of every kind, including text and comments, not just elements. A failure also
// gives 0.
int xml_child_count(const XmlNode& node) {
    if (!node)
        return 0;
    CComPtr<IXMLDOMNodeList> children;
    LONG length = 0;
    if (FAILED(node->get_childNodes(&children)) || !children ||
        FAILED(children->get_length(&length)))
        return 0;
    return int(length);
}

XmlNode xml_child_at(const XmlNode& node, int index) {
    if (!node)
        return nullptr;
    CComPtr<IXMLDOMNodeList> children;
    if (FAILED(node->get_childNodes(&children)) || !children)
        return nullptr;
    XmlNode child;
    // The index is zero-based over the same list that xml_child_count measures. Past its end the
    // call succeeds with a null item, so the result is a null node.
    if (FAILED(children->get_item(LONG(index), &child)))
        return nullptr;
    return child;
}

// Looks at direct children only and returns the first match; the comparison is case-sensitive and
// includes any namespace prefix.
XmlNode xml_find_child(const XmlNode& node, const std::u16string& name) {
    if (!node)
        return nullptr;
    XmlNode child;
    if (FAILED(node->get_firstChild(&child)))
        return nullptr;
    while (child) {
        CComBSTR child_name;
        if (SUCCEEDED(child->get_nodeName(&child_name)) && child_name.str() == name)
            return child;
        // A fresh pointer receives the sibling, because `child` still holds the reference the call
        // is made through.
        XmlNode next;
        if (FAILED(child->get_nextSibling(&next)))
            return nullptr;
        child = std::move(next);
    }
    return nullptr;
}

XmlNode xml_append_element(const XmlNode& node, const std::u16string& name) {
    if (!node)
        return nullptr;
    CComQIPtr<IXMLDOMDocument> owner(node.get());
    // A document has no owner document, so it must be recognised by the query above first; other
    // nodes are asked for theirs. New elements have to be created by the document they will live
    // in.
    if (!owner && (FAILED(node->get_ownerDocument(&owner)) || !owner))
        return nullptr;
    CComBSTR tag;
    if (!make_bstr(name, tag))
        return nullptr;
    CComPtr<IXMLDOMElement> element;
    if (FAILED(owner->createElement(tag, &element)) || !element)
        return nullptr;
    XmlNode appended;
    // Fails, for example, when the node is a document that already has a root element.
    if (FAILED(node->appendChild(element, &appended)))
        return nullptr;
    return appended;
}

bool xml_set_attribute(const XmlNode& element, const std::u16string& name,
                       const std::u16string& value) {
    // Only elements pass this query; other nodes and null give false.
    CComQIPtr<IXMLDOMElement> target(element.get());
    if (!target)
        return false;
    CComBSTR attribute_name;
    if (!make_bstr(name, attribute_name))
        return false;
    CComVariant attribute_value(value);
    if (attribute_value.vt != VT_BSTR)
        return false;
    // Creates the attribute or replaces the value it already has.
    return SUCCEEDED(target->setAttribute(attribute_name, attribute_value));
}

bool xml_get_attribute(const XmlNode& node, const std::u16string& name, std::u16string& out) {
    if (!node)
        return false;
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    // Node kinds without attributes, such as text or the document, succeed with a null map.
    if (FAILED(node->get_attributes(&attributes)) || !attributes)
        return false;
    CComBSTR attribute_name;
    if (!make_bstr(name, attribute_name))
        return false;
    XmlNode attribute;
    // A missing attribute is reported as S_FALSE with a null node, so the pointer has to be tested
    // too.
    if (FAILED(attributes->getNamedItem(attribute_name, &attribute)) || !attribute)
        return false;
    CComVariant value;
    if (FAILED(attribute->get_nodeValue(&value)) || value.vt != VT_BSTR)
        return false;
    // `out` is written only here, so a default the caller put there survives a missing attribute.
    out = to_u16string(value.bstrVal);
    return true;
}

} // namespace os

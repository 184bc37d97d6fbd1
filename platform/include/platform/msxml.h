#pragma once
// The XML document object model: the subset of the handheld's DOM that the system calls, created
// with CoCreateInstance(CLSID_DOMDocument). Documents are read and written as text; no document
// type declaration is accepted and no external entity is ever fetched. A document and its nodes
// belong to the thread that created the document.
#include "platform/oleauto.h"

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
};

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMElement;

// Getters that find nothing return S_FALSE with a null result.
struct IXMLDOMNode : IUnknown {
    static constexpr IID uuid = {
        0x7C632293, 0x62A1, 0x455B, {0xBA, 0x40, 0x3B, 0xFD, 0x2F, 0x5A, 0xE3, 0x3E}};
    // "#document", "#text", "#comment", "#cdata-section", or the element's, attribute's or
    // processing instruction's name.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    // The text of attributes, texts, comments and processing instructions; VT_NULL otherwise.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    // A live list: it follows later changes of the node.
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    // The attributes of an element; null for every other node.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    // The document the node was made in; null for a document.
    virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
    // Moves `child` (a node of the same document) to the end of this node's children.
    virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
};

struct IXMLDOMNodeList : IUnknown {
    static constexpr IID uuid = {
        0x579B1276, 0x87B0, 0x42FB, {0xA6, 0x76, 0x46, 0x72, 0xAC, 0x8D, 0x36, 0x99}};
    virtual HRESULT get_length(LONG* length) = 0;
    // Out of range: S_FALSE and null.
    virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
};

struct IXMLDOMNamedNodeMap : IUnknown {
    static constexpr IID uuid = {
        0x58D8CE2D, 0x3296, 0x4BF9, {0x86, 0xA5, 0x85, 0x02, 0xB8, 0x7B, 0x82, 0x4F}};
    // The attribute node of that exact (case-sensitive) name; S_FALSE and null when absent.
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
};

struct IXMLDOMElement : IXMLDOMNode {
    static constexpr IID uuid = {
        0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    // Adds or replaces an attribute; the value is a VT_BSTR. Fails for a name that is not an
    // XML name and for text that a document cannot hold.
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
};

struct IXMLDOMDocument : IXMLDOMNode {
    static constexpr IID uuid = {
        0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    // A new element of this document, not yet in its tree.
    virtual HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) = 0;
    // Documents always load at once; the switches are kept for the callers that set them.
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;
    virtual HRESULT put_resolveExternals(VARIANT_BOOL resolve) = 0;
    virtual HRESULT put_validateOnParse(VARIANT_BOOL validate) = 0;
    // Replaces the content from a file (VT_BSTR path) or from text. A document that does not
    // parse leaves the document empty: S_FALSE and *ok VARIANT_FALSE.
    virtual HRESULT load(VARIANT source, VARIANT_BOOL* ok) = 0;
    virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) = 0;
    // Writes the document as UTF-8 text to a file (VT_BSTR path), replacing it.
    virtual HRESULT save(VARIANT destination) = 0;
};

inline constexpr const IID& IID_IXMLDOMNode = IXMLDOMNode::uuid;
inline constexpr const IID& IID_IXMLDOMNodeList = IXMLDOMNodeList::uuid;
inline constexpr const IID& IID_IXMLDOMNamedNodeMap = IXMLDOMNamedNodeMap::uuid;
inline constexpr const IID& IID_IXMLDOMElement = IXMLDOMElement::uuid;
inline constexpr const IID& IID_IXMLDOMDocument = IXMLDOMDocument::uuid;

inline constexpr CLSID CLSID_DOMDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

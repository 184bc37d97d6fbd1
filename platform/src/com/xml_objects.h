/*
 * Declares the COM objects that expose a pugixml tree. Documents and nodes inherit their common
 * methods from XmlNodeBase, which asks the derived class for a NodeRef and passes it to a free
 * function. Ownership runs one way: nodes, lists and maps hold the document and the store, while
 * the document holds only its store, so there is no reference cycle. A NodeRef's owner pointer is
 * not counted, so an object that keeps one also keeps a counted pointer to the document.
 */
#pragma once
// The objects behind the XML document interfaces: a document, the nodes inside it, node lists
// and attribute maps. Node objects are made on demand; each holds its document and its tree.
#include "platform/com_ptr.h"
#include "platform/msxml.h"

#include "com_object.h"
#include "xml_store.h"

#include <memory>
#include <vector>

namespace platform::com {

class XmlDocument;

// The node an object stands for: a node of a tree, or one attribute of an element.
struct NodeRef {
    // Not counted; valid only while someone else holds the document.
    XmlDocument* owner;
    // Shared, because the two handles below are bare pointers into this tree and would dangle once
    // it is freed.
    std::shared_ptr<XmlStore> store;
    pugi::xml_node node;
    // Empty when the reference is to the node itself. When set, `node` is the element that carries
    // it, so code must test the attribute first.
    pugi::xml_attribute attribute;
};

// These functions return E_POINTER for a null result pointer, with one exception: `appended` may
// be null when the caller does not want the node back.
HRESULT node_name(const NodeRef& ref, BSTR* name);
HRESULT node_value(const NodeRef& ref, VARIANT* value);
HRESULT node_type(const NodeRef& ref, DOMNodeType* type);
HRESULT node_children(const NodeRef& ref, IXMLDOMNodeList** children);
HRESULT node_first_child(const NodeRef& ref, IXMLDOMNode** child);
HRESULT node_next_sibling(const NodeRef& ref, IXMLDOMNode** sibling);
HRESULT node_attributes(const NodeRef& ref, IXMLDOMNamedNodeMap** attributes);
HRESULT node_owner_document(const NodeRef& ref, IXMLDOMDocument** document);
HRESULT node_append_child(const NodeRef& ref, IXMLDOMNode* child, IXMLDOMNode** appended);
// A new node object for `node` (or `attribute`) of the tree `ref` belongs to.
HRESULT wrap_node(const NodeRef& ref, pugi::xml_node node, pugi::xml_attribute attribute,
                  IXMLDOMNode** out);

// The node methods documents and nodes share.
template <class I>
class XmlNodeBase : public RefCounted<I> {
public:
    HRESULT get_nodeName(BSTR* name) override {
        return guarded([&] { return node_name(ref(), name); });
    }
    HRESULT get_nodeValue(VARIANT* value) override {
        return guarded([&] { return node_value(ref(), value); });
    }
    HRESULT get_nodeType(DOMNodeType* type) override {
        return guarded([&] { return node_type(ref(), type); });
    }
    HRESULT get_childNodes(IXMLDOMNodeList** children) override {
        return guarded([&] { return node_children(ref(), children); });
    }
    HRESULT get_firstChild(IXMLDOMNode** child) override {
        return guarded([&] { return node_first_child(ref(), child); });
    }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override {
        return guarded([&] { return node_next_sibling(ref(), sibling); });
    }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override {
        return guarded([&] { return node_attributes(ref(), attributes); });
    }
    HRESULT get_ownerDocument(IXMLDOMDocument** document) override {
        return guarded([&] { return node_owner_document(ref(), document); });
    }
    HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override {
        return guarded([&] { return node_append_child(ref(), child, appended); });
    }

protected:
    // Called anew for each method, so a document answers from the store it has at that moment. The
    // returned copy shares ownership of the tree, which keeps it alive until the call ends.
    virtual NodeRef ref() = 0;
};

class XmlDocument final : public XmlNodeBase<IXMLDOMDocument> {
public:
    XmlDocument() : store_(std::make_shared<XmlStore>()) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT createElement(BSTR tag_name, IXMLDOMElement** element) override;
    HRESULT put_async(VARIANT_BOOL async) override;
    HRESULT put_resolveExternals(VARIANT_BOOL resolve) override;
    HRESULT put_validateOnParse(VARIANT_BOOL validate) override;
    HRESULT load(VARIANT source, VARIANT_BOOL* ok) override;
    HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) override;
    HRESULT save(VARIANT destination) override;

protected:
    // Copying the tree into a pugi::xml_node takes just a handle to its document node, not the
    // contents.
    NodeRef ref() override { return {this, store_, store_->tree, {}}; }

private:
    // Parses into a new tree, so that node objects of the old one stay valid (and detached).
    bool replace_content(std::string_view bytes, bool bytes_are_utf8);

    // Node objects share this store, so one that has been replaced lives on until the last of them
    // is released.
    std::shared_ptr<XmlStore> store_;
    VARIANT_BOOL async_ = VARIANT_TRUE;
    VARIANT_BOOL resolve_externals_ = VARIANT_FALSE;
    VARIANT_BOOL validate_on_parse_ = VARIANT_TRUE;
};

// Private identity through which the document recognises its own node objects.
inline constexpr IID kXmlNodeObjectIid = {
    0xA34F982D, 0x79B9, 0x418B, {0xAC, 0xF0, 0xCA, 0xFF, 0x99, 0x19, 0x37, 0x18}};

// Stands for any kind of node, and for attributes too, though its base is the element interface;
// QueryInterface decides which interfaces a given object shows.
class XmlNode final : public XmlNodeBase<IXMLDOMElement> {
public:
    XmlNode(XmlDocument* owner, std::shared_ptr<XmlStore> store, pugi::xml_node node,
            pugi::xml_attribute attribute)
        : owner_(owner), store_(std::move(store)), node_(node), attribute_(attribute) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT setAttribute(BSTR name, VARIANT value) override;

    const std::shared_ptr<XmlStore>& store() const { return store_; }
    // For an attribute this is its element, so check is_attribute() before moving or changing the
    // result.
    pugi::xml_node node() const { return node_; }
    bool is_attribute() const { return bool(attribute_); }

protected:
    // Lends the document as a plain pointer; the counted owner_ keeps it valid for the call.
    NodeRef ref() override { return {owner_.get(), store_, node_, attribute_}; }

private:
    // A caller may release the document and go on using the node, since this reference keeps the
    // document alive.
    CComPtr<XmlDocument> owner_;
    std::shared_ptr<XmlStore> store_;
    pugi::xml_node node_;
    pugi::xml_attribute attribute_;
};

class XmlNodeList final : public RefCounted<IXMLDOMNodeList> {
public:
    // owner_ is read from parent_, which works because members are initialised in declaration
    // order; keep parent_ declared before owner_.
    explicit XmlNodeList(NodeRef parent) : parent_(std::move(parent)), owner_(parent_.owner) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT get_length(LONG* length) override;
    HRESULT get_item(LONG index, IXMLDOMNode** item) override;

private:
    const std::vector<pugi::xml_node>& children();

    // Also the source of the document and store for every item handed out by get_item.
    NodeRef parent_;
    CComPtr<XmlDocument> owner_;
    // Handles in document order, filled by children() on first use; read them through that method,
    // as they may be out of date.
    std::vector<pugi::xml_node> children_;
    // Starts at the largest 64-bit value, which a counter rising by one per change does not reach
    // in practice, so the first call always fills the list.
    std::uint64_t seen_generation_ = ~std::uint64_t(0);
};

class XmlAttributeMap final : public RefCounted<IXMLDOMNamedNodeMap> {
public:
    // Relies on element_ being declared before owner_, as the node list does with its parent.
    explicit XmlAttributeMap(NodeRef element)
        : element_(std::move(element)), owner_(element_.owner) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT getNamedItem(BSTR name, IXMLDOMNode** item) override;

private:
    // Names the element itself, with an empty attribute; getNamedItem adds the attribute it finds
    // when it wraps the result.
    NodeRef element_;
    CComPtr<XmlDocument> owner_;
};

} // namespace platform::com

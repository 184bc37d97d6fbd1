/*
 * Implements the DOM calls on nodes, node lists and attribute maps over a pugixml tree. Shared
 * free functions take a NodeRef and answer for documents, nodes and attributes alike, converting
 * names and values from UTF-8 to BSTR. Results that are nodes go out through wrap_node as new
 * objects tied to the same document and store. The store's generation counter links changes to
 * readers: a successful append raises it, and a node list rebuilds its cached children when it
 * sees a new value.
 */
#include "utf8_text.h"
#include "xml_objects.h"

#include <limits>

namespace platform::com {

namespace {

// The caller owns the BSTR. SysAllocStringLen gives a non-null, zero-length string for empty text,
// so a null result means only that memory ran out.
HRESULT make_bstr(const std::u16string& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), UINT(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// S_FALSE passes SUCCEEDED, so a caller must look at the pointer, or compare with S_OK, to learn
// that there is nothing there.
HRESULT none(void** out) {
    *out = nullptr;
    return S_FALSE;
}

bool is_element(const NodeRef& ref) {
    return !ref.attribute && ref.node.type() == pugi::node_element;
}

bool is_document(const NodeRef& ref) {
    return !ref.attribute && ref.node.type() == pugi::node_document;
}

} // namespace

HRESULT node_name(const NodeRef& ref, BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    // The attribute test has to come before the switch: an attribute's NodeRef also carries the
    // element it sits on, and node.type() would answer for that element.
    if (ref.attribute)
        return make_bstr(utf8_to_utf16(ref.attribute.name()), name);
    switch (ref.node.type()) {
    case pugi::node_document:
        return make_bstr(u"#document", name);
    case pugi::node_pcdata:
        return make_bstr(u"#text", name);
    case pugi::node_cdata:
        return make_bstr(u"#cdata-section", name);
    case pugi::node_comment:
        return make_bstr(u"#comment", name);
    case pugi::node_element:
    case pugi::node_pi:
        return make_bstr(utf8_to_utf16(ref.node.name()), name);
    default:
        return E_FAIL;
    }
}

HRESULT node_value(const NodeRef& ref, VARIANT* value) {
    if (!value)
        return E_POINTER;
    VariantInit(value);
    const char* text = nullptr;
    if (ref.attribute) {
        text = ref.attribute.value();
    } else {
        switch (ref.node.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            text = ref.node.value();
            break;
        default:
            // Elements and documents have no value of their own. That is a success with VT_NULL,
            // unlike an empty text, which gives a zero-length VT_BSTR.
            value->vt = VT_NULL;
            return S_OK;
        }
    }
    BSTR bstr = nullptr;
    HRESULT hr = make_bstr(utf8_to_utf16(text), &bstr);
    if (FAILED(hr))
        return hr;
    // The type is set only once the string exists, so after a failed allocation the caller holds a
    // VT_EMPTY variant that is harmless to clear.
    value->vt = VT_BSTR;
    value->bstrVal = bstr;
    return S_OK;
}

HRESULT node_type(const NodeRef& ref, DOMNodeType* type) {
    if (!type)
        return E_POINTER;
    if (ref.attribute) {
        *type = NODE_ATTRIBUTE;
        return S_OK;
    }
    switch (ref.node.type()) {
    case pugi::node_document:
        *type = NODE_DOCUMENT;
        break;
    case pugi::node_element:
        *type = NODE_ELEMENT;
        break;
    case pugi::node_pcdata:
        *type = NODE_TEXT;
        break;
    case pugi::node_cdata:
        *type = NODE_CDATA_SECTION;
        break;
    case pugi::node_comment:
        *type = NODE_COMMENT;
        break;
    case pugi::node_pi:
        *type = NODE_PROCESSING_INSTRUCTION;
        break;
    default:
        *type = NODE_INVALID;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT node_children(const NodeRef& ref, IXMLDOMNodeList** children) {
    if (!children)
        return E_POINTER;
    *children = new (std::nothrow) XmlNodeList(ref);
    return *children ? S_OK : E_OUTOFMEMORY;
}

HRESULT node_first_child(const NodeRef& ref, IXMLDOMNode** child) {
    if (!child)
        return E_POINTER;
    if (ref.attribute)
        return none(reinterpret_cast<void**>(child));
    // Goes through the store, not ref.node.first_child(): parse_document puts its limbo element
    // first in the tree, and on a document pugixml would return that one.
    pugi::xml_node first = ref.store->first_child(ref.node);
    if (!first)
        return none(reinterpret_cast<void**>(child));
    return wrap_node(ref, first, {}, child);
}

HRESULT node_next_sibling(const NodeRef& ref, IXMLDOMNode** sibling) {
    if (!sibling)
        return E_POINTER;
    if (ref.attribute || is_document(ref))
        return none(reinterpret_cast<void**>(sibling));
    pugi::xml_node next = ref.store->next_sibling(ref.node);
    if (!next)
        return none(reinterpret_cast<void**>(sibling));
    return wrap_node(ref, next, {}, sibling);
}

HRESULT node_attributes(const NodeRef& ref, IXMLDOMNamedNodeMap** attributes) {
    if (!attributes)
        return E_POINTER;
    if (!is_element(ref))
        return none(reinterpret_cast<void**>(attributes));
    *attributes = new (std::nothrow) XmlAttributeMap(ref);
    return *attributes ? S_OK : E_OUTOFMEMORY;
}

HRESULT node_owner_document(const NodeRef& ref, IXMLDOMDocument** document) {
    if (!document)
        return E_POINTER;
    if (is_document(ref))
        return none(reinterpret_cast<void**>(document));
    // QueryInterface adds the reference that the caller must release.
    return ref.owner->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document));
}

HRESULT node_append_child(const NodeRef& ref, IXMLDOMNode* child, IXMLDOMNode** appended) {
    if (appended)
        *appended = nullptr;
    if (!child)
        return E_INVALIDARG;
    if (!is_element(ref) && !is_document(ref))
        return E_FAIL;
    void* found = nullptr;
    if (FAILED(child->QueryInterface(kXmlNodeObjectIid, &found)))
        return E_INVALIDARG; // a document, or an object of someone else
    CComPtr<XmlNode> object;
    // Attach takes over the reference QueryInterface added, so every return below releases it
    // once. The cast from void* is exact because XmlNode answers this IID with a plain XmlNode
    // pointer.
    object.Attach(static_cast<XmlNode*>(found));
    // pugixml moves nodes only within one document. A node from another document, or one from the
    // tree this document had before a reload, has a different store and is refused here.
    if (object->store() != ref.store)
        return E_INVALIDARG;
    if (object->is_attribute())
        return E_FAIL;
    const pugi::xml_node moving = object->node();
    if (is_document(ref)) {
        // The document holds one element and, around it, only comments and instructions.
        if (moving.type() != pugi::node_element && moving.type() != pugi::node_comment &&
            moving.type() != pugi::node_pi)
            return E_FAIL;
        // Leaving out the moving node lets the root be appended again: with a root followed by a
        // comment, appending that root puts it after the comment. Appending a second element finds
        // the first and fails.
        if (moving.type() == pugi::node_element)
            for (pugi::xml_node n = ref.store->first_child(ref.node); n; n = n.next_sibling())
                if (n.type() == pugi::node_element && n != moving)
                    return E_FAIL;
    }
    // Fails for the node itself and for a node above this one.
    pugi::xml_node parent = ref.node;
    if (!parent.append_move(moving))
        return E_FAIL;
    // One counter serves the whole tree, because a move changes two child lists: that of the new
    // parent and that of the old one.
    ++ref.store->generation;
    if (appended) {
        // The caller gets the object it passed in, with a reference of its own, and not a new
        // wrapper.
        child->AddRef();
        *appended = child;
    }
    return S_OK;
}

// Each call makes a new object, so two requests for the same node give different pointers;
// comparing interface pointers does not tell whether nodes are equal.
HRESULT wrap_node(const NodeRef& ref, pugi::xml_node node, pugi::xml_attribute attribute,
                  IXMLDOMNode** out) {
    *out = new (std::nothrow) XmlNode(ref.owner, ref.store, node, attribute);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT XmlNode::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The class derives from IXMLDOMElement for every kind of node, so the element interface is
    // handed out only after checking that this one is an element and not an attribute.
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNode)
        *object = static_cast<IXMLDOMNode*>(this);
    else if (iid == IID_IXMLDOMElement && !attribute_ && node_.type() == pugi::node_element)
        *object = static_cast<IXMLDOMElement*>(this);
    else if (iid == kXmlNodeObjectIid)
        *object = this;
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT XmlNode::setAttribute(BSTR name, VARIANT value) {
    return guarded([&]() -> HRESULT {
        if (attribute_ || node_.type() != pugi::node_element)
            return E_FAIL;
        // Values are not converted: a VT_I4 holding 7 is refused, the string "7" is taken.
        if (value.vt != VT_BSTR)
            return E_INVALIDARG;
        // Name and value are both checked before the tree is touched, so a refused call leaves no
        // new attribute behind. The name "1a" fails because a digit cannot start a name; "a1"
        // passes.
        std::string name8;
        std::string value8;
        if (!utf16_to_utf8(to_u16string(name), name8) || !is_xml_name(name8))
            return E_INVALIDARG;
        if (!utf16_to_utf8(to_u16string(value.bstrVal), value8) || !is_xml_text(value8))
            return E_INVALIDARG;
        // An existing attribute is reused, which keeps names unique within an element, as the
        // parser's check also demands.
        pugi::xml_attribute attribute = node_.attribute(name8.c_str());
        if (!attribute)
            attribute = node_.append_attribute(name8.c_str());
        if (!attribute || !attribute.set_value(value8.data(), value8.size()))
            return E_OUTOFMEMORY;
        return S_OK;
    });
}

HRESULT XmlNodeList::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMNodeList)
        return E_NOINTERFACE;
    *object = static_cast<IXMLDOMNodeList*>(this);
    AddRef();
    return S_OK;
}

// Walks the children once per generation, so that a loop over get_item does not start from the
// first child for every index. The returned reference holds until a later call rebuilds the
// vector. An attribute gets an empty list.
const std::vector<pugi::xml_node>& XmlNodeList::children() {
    if (seen_generation_ != parent_.store->generation) {
        children_.clear();
        if (!parent_.attribute)
            for (pugi::xml_node n = parent_.store->first_child(parent_.node); n;
                 n = parent_.store->next_sibling(n))
                children_.push_back(n);
        // Recorded after the walk: if push_back throws, the old value stays and the next call
        // starts over instead of serving a partial list.
        seen_generation_ = parent_.store->generation;
    }
    return children_;
}

HRESULT XmlNodeList::get_length(LONG* length) {
    if (!length)
        return E_POINTER;
    return guarded([&] {
        const std::size_t count = children().size();
        // LONG is signed and narrower than size_t on 64-bit builds, so a larger count is capped
        // rather than wrapped to a negative one.
        constexpr LONG kMost = std::numeric_limits<LONG>::max();
        *length = count > std::size_t(kMost) ? kMost : LONG(count);
        return S_OK;
    });
}

HRESULT XmlNodeList::get_item(LONG index, IXMLDOMNode** item) {
    if (!item)
        return E_POINTER;
    *item = nullptr;
    return guarded([&]() -> HRESULT {
        const auto& list = children();
        // With three children, indexes 0 to 2 give a node; -1 and 3 give S_FALSE and a null item.
        if (index < 0 || std::size_t(index) >= list.size())
            return S_FALSE;
        return wrap_node(parent_, list[std::size_t(index)], {}, item);
    });
}

HRESULT XmlAttributeMap::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IXMLDOMNamedNodeMap)
        return E_NOINTERFACE;
    *object = static_cast<IXMLDOMNamedNodeMap*>(this);
    AddRef();
    return S_OK;
}

HRESULT XmlAttributeMap::getNamedItem(BSTR name, IXMLDOMNode** item) {
    if (!item)
        return E_POINTER;
    *item = nullptr;
    return guarded([&]() -> HRESULT {
        std::string name8;
        // The tree holds UTF-8, so a name that cannot be converted is treated as not found, not as
        // an error.
        if (!utf16_to_utf8(to_u16string(name), name8))
            return S_FALSE;
        // Looked up afresh on each call, so attributes set since the map was made are found and no
        // generation check is needed.
        pugi::xml_attribute attribute = element_.node.attribute(name8.c_str());
        if (!attribute)
            return S_FALSE;
        return wrap_node(element_, element_.node, attribute, item);
    });
}

} // namespace platform::com

/*
 * Checks the COM layer from the bottom up: creating objects on a thread, reference counts in smart
 * pointers, the ownership of strings and variants, then the XML document built on them. Counter
 * makes ownership visible, since it exposes its count and raises a number owned by the test when
 * it is destroyed. The XML tests share a fixture that keeps COM initialised around each test body,
 * so the pointers local to a body are released before COM is shut down.
 */
#include "platform/com_ptr.h"
#include "platform/msxml.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A test object that counts its references and reports its end.
struct ICounter : IUnknown {
    static constexpr IID uuid = {
        0x1D3A6B40, 0x5C1E, 0x4F7A, {0x9B, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
    // Reads the count without changing it, so a test can check ownership between two steps.
    virtual ULONG count() = 0;
};

// Starts with one reference, which belongs to whoever created it, and deletes itself when the last
// one is released. The private destructor keeps it off the stack and out of reach of a plain
// delete.
class Counter final : public ICounter {
public:
    // Keeps a reference to the caller's number, which must outlive the object.
    explicit Counter(int& ended) : ended_(ended) {}
    // The result is set to null before the check, so a refused request leaves no stale pointer
    // behind.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid != IID_IUnknown && iid != ICounter::uuid)
            return E_NOINTERFACE;
        *object = static_cast<ICounter*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // Kept in a local because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) {
            ++ended_;
            delete this;
        }
        return left;
    }
    ULONG count() override { return refs_; }

private:
    ~Counter() = default;
    int& ended_;
    ULONG refs_ = 1;
};

// An interface that Counter does not offer, for the requests that must be refused. Its id differs
// from the other in one digit, so ids have to be compared in full.
struct IOther : IUnknown {
    static constexpr IID uuid = {
        0x1D3A6B41, 0x5C1E, 0x4F7A, {0x9B, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
};

// Initialises COM for its lifetime on the current thread; COM objects used under it should be
// released before it ends.
class ComScope {
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    ~ComScope() { CoUninitialize(); }
};

TEST(ComCreation, NeedsAnInitialisedThreadAndAKnownInProcessClass) {
    // Initialisation belongs to a thread, so a new one is sure to begin without it, whatever other
    // tests did. The join keeps `ended` and the checks within this test.
    std::thread([] {
        // Starts as a value that is not null, so the check below proves that the failed call
        // cleared it.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(
            CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument, &object),
            CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);

        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // A repeated call in the same mode succeeds with S_FALSE and still counts, so it needs its
        // own CoUninitialize. The refused change of mode does not count. Of the two successes one
        // is undone just below and the other at the end of the thread, so COM stays ready in
        // between.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();

        const CLSID unknown = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
        EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
                  REGDB_E_CLASSNOTREG);
        // The class is known, but only inside the process, so asking for a separate server finds
        // nothing.
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   &object),
                  REGDB_E_CLASSNOTREG);
        int ended = 0;
        Counter* outer = new Counter(ended);
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, outer, CLSCTX_ALL, IID_IUnknown, &object),
                  CLASS_E_NOAGGREGATION);
        // The refused creation must not take over the outer object; the test still owns the first
        // reference and gives it up here.
        outer->Release();
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IOther::uuid, &object),
                  E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        // With nowhere to put the result, the call has to fail before it hands out an object.
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, 23, IID_IXMLDOMDocument, nullptr),
                  E_POINTER);

        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, 23, IID_IXMLDOMDocument, &object),
                  S_OK);
        auto* document = static_cast<IXMLDOMDocument*>(object);
        // A new object has one reference, so the count goes to 2, then 1, then 0, which ends it.
        // That has to happen before COM is shut down on this thread.
        EXPECT_EQ(document->AddRef(), 2u);
        EXPECT_EQ(document->Release(), 1u);
        EXPECT_EQ(document->Release(), 0u);
        CoUninitialize();
    }).join();
}

TEST(ComPointers, HoldExactlyOneReferenceEach) {
    int ended = 0;
    {
        Counter* raw = new Counter(ended);
        CComPtr<ICounter> first;
        first.Attach(raw); // takes over the creation reference
        EXPECT_EQ(raw->count(), 1u);
        // A copy adds a reference; the move below passes it on and leaves its source null, so the
        // count stays at 2.
        CComPtr<ICounter> copy = first;
        EXPECT_EQ(raw->count(), 2u);
        CComPtr<ICounter> moved = std::move(copy);
        EXPECT_EQ(raw->count(), 2u);
        EXPECT_EQ(copy, nullptr);
        CComPtr<ICounter>& same = moved;
        moved = same; // self-assignment keeps the reference
        EXPECT_EQ(raw->count(), 2u);

        CComPtr<IUnknown> unknown;
        // A successful query adds a reference of its own and makes it 3; the failed one that
        // follows adds none and leaves its pointer null.
        EXPECT_EQ(first.QueryInterface(&unknown), S_OK);
        EXPECT_EQ(raw->count(), 3u);
        CComPtr<IOther> other;
        EXPECT_EQ(first.QueryInterface(&other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        // Asks the object for the interface while constructing, which makes 4; when refused, the
        // pointer is simply null.
        CComQIPtr<ICounter> asked(unknown);
        EXPECT_EQ(raw->count(), 4u);
        CComQIPtr<IOther> refused(unknown);
        EXPECT_EQ(refused, nullptr);

        // Filling a pointer that holds one drops the old reference first.
        EXPECT_EQ(unknown->QueryInterface(ICounter::uuid, reinterpret_cast<void**>(&moved)), S_OK);
        // The old reference of `moved` went and a new one came, so the four holders are still
        // first, moved, unknown and asked.
        EXPECT_EQ(raw->count(), 4u);

        // Detach gives the reference to the caller without releasing it, so the count stays at 4
        // until the explicit Release makes it 3.
        ICounter* detached = first.Detach();
        EXPECT_EQ(raw->count(), 4u);
        detached->Release();
        EXPECT_EQ(ended, 0);
    }
    EXPECT_EQ(ended, 1);
}

// The length is stored with the text, in bytes and in UTF-16 units: five letters are ten bytes.
// The terminator is present but not counted.
TEST(ComTexts, BstrKeepsLengthEmbeddedZerosAndTerminator) {
    BSTR text = SysAllocString(u"hello");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    EXPECT_EQ(text[5], u'\0');
    SysFreeString(text);

    // The length has to be given: taken as a terminated string, this text would end after "a".
    BSTR zeros = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(to_u16string(zeros), std::u16string(u"a\0b", 3));
    // Takes the address because the text may move to another block; the old pointer must not be
    // used afterwards.
    EXPECT_TRUE(SysReAllocString(&zeros, u"xy"));
    EXPECT_EQ(to_u16string(zeros), u"xy");
    SysFreeString(zeros);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // With no source only the length and the terminator are settled, so the two characters
    // themselves are not checked.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(SysStringLen(blank), 2u);
    EXPECT_EQ(blank[2], u'\0');
    SysFreeString(blank);
    // Doubling this length for bytes would wrap to 0 in 32 bits, so it has to be refused and not
    // turned into a tiny block.
    EXPECT_EQ(SysAllocStringLen(u"", 0x80000000u), nullptr);

    CComBSTR owned(u"one");
    CComBSTR copy = owned;
    // Each holder has a block of its own, which is why giving `owned` a new text below leaves the
    // copy at "one".
    EXPECT_NE(copy.m_str, owned.m_str);
    EXPECT_EQ(copy.str(), u"one");
    owned = CComBSTR(u"two");
    EXPECT_EQ(copy.str(), u"one");
}

TEST(ComTexts, VariantCopiesOwnTheirValues) {
    int ended = 0;
    VARIANT source;
    VariantInit(&source);
    EXPECT_EQ(source.vt, VT_EMPTY);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(u"text");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(to_u16string(copy.bstrVal), u"text");

    // Copying over a variant frees what it held; a counted object gains one reference.
    Counter* counter = new Counter(ended);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_UNKNOWN;
    object.punkVal = counter;
    ASSERT_EQ(VariantCopy(&copy, &object), S_OK);
    // One reference for each variant. Clearing the copy leaves 1, and clearing `object` leaves 0,
    // which ends the counter.
    EXPECT_EQ(counter->count(), 2u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(counter->count(), 1u);
    EXPECT_EQ(VariantClear(&object), S_OK);
    EXPECT_EQ(ended, 1);

    VARIANT odd;
    VariantInit(&odd);
    // A type code with no value kind in it; both clearing and copying refuse it.
    odd.vt = 0x4000;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantCopy(&copy, &odd), DISP_E_BADVARTYPE);
    // The source kept its own text all along, since the copy had a separate one.
    VariantClear(&source);

    CComVariant text(u"abc");
    CComVariant again = text;
    EXPECT_EQ(again.vt, VT_BSTR);
    EXPECT_NE(again.bstrVal, text.bstrVal);
    EXPECT_EQ(CComVariant(LONG(5)).lVal, 5);
    // VARIANT_TRUE is -1, not 1, so a C++ true has to be converted and not just stored.
    EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
}

// Helpers that turn the DOM's out-parameter calls into return values. They do not check the node
// or list passed in, so it must not be null.
class XmlDom : public ::testing::Test {
protected:
    CComPtr<IXMLDOMDocument> parse(const char16_t* text) {
        CComPtr<IXMLDOMDocument> document;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(document.CoCreateInstance(CLSID_DOMDocument), S_OK);
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(document->loadXML(CComBSTR(text), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        return document;
    }
    static CComPtr<IXMLDOMNode> first_child(IXMLDOMNode* node) {
        // Stays null when the node has no children, so the result doubles as a test for emptiness.
        CComPtr<IXMLDOMNode> child;
        node->get_firstChild(&child);
        return child;
    }
    static std::u16string name_of(IXMLDOMNode* node) {
        CComBSTR name;
        node->get_nodeName(&name);
        return name.str();
    }
    static LONG length_of(IXMLDOMNodeList* list) {
        // Starts at -1, so a call that fails to write a length is not taken for an empty list.
        LONG length = -1;
        list->get_length(&length);
        return length;
    }

    // Built before the test body runs and destroyed after it, so the body's own pointers are gone
    // before COM is shut down.
    ComScope com_;
};

TEST_F(XmlDom, NodesKeepTheirDocumentAlive) {
    CComPtr<IXMLDOMNode> inner;
    {
        CComPtr<IXMLDOMDocument> document = parse(u"<a><b/></a>");
        // The document and the pointer to <a> go at the end of this scope; only <b> is still held,
        // and it must keep the tree usable.
        inner = first_child(first_child(document));
    }
    EXPECT_EQ(name_of(inner), u"b");
    CComPtr<IXMLDOMDocument> owner;
    ASSERT_EQ(inner->get_ownerDocument(&owner), S_OK);
    EXPECT_EQ(name_of(first_child(owner)), u"a");
    CComPtr<IXMLDOMDocument> none;
    // A document has no owner. S_FALSE is a success code, so the null pointer is what tells a
    // caller that there is none.
    EXPECT_EQ(owner->get_ownerDocument(&none), S_FALSE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(XmlDom, NodeKindsNamesAndValues) {
    CComPtr<IXMLDOMDocument> document =
        parse(u"<!--c--><?app data?><a x=\"1\" empty=\"\">t<![CDATA[<raw>]]></a>");
    // The top-level nodes in document order. An element has no value of its own, so its value type
    // is VT_NULL and its text is not compared.
    const struct {
        DOMNodeType type;
        std::u16string name;
        VARTYPE value_type;
        std::u16string value;
    } expected[] = {
        {NODE_COMMENT, u"#comment", VT_BSTR, u"c"},
        {NODE_PROCESSING_INSTRUCTION, u"app", VT_BSTR, u"data"},
        {NODE_ELEMENT, u"a", VT_NULL, u""},
    };
    CComPtr<IXMLDOMNode> node = first_child(document);
    for (const auto& e : expected) {
        ASSERT_TRUE(node);
        DOMNodeType type = NODE_INVALID;
        node->get_nodeType(&type);
        CComVariant value;
        node->get_nodeValue(&value);
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(name_of(node), e.name);
        EXPECT_EQ(value.vt, e.value_type);
        if (value.vt == VT_BSTR) {
            EXPECT_EQ(to_u16string(value.bstrVal), e.value);
        }
        // Fetched into a separate pointer: taking the address of `node` itself would drop its
        // reference while its own method was being called.
        CComPtr<IXMLDOMNode> next;
        node->get_nextSibling(&next);
        node = next;
    }
    // Null after the third node, so the document holds nothing more than the table lists.
    EXPECT_FALSE(node);

    DOMNodeType type = NODE_INVALID;
    document->get_nodeType(&type);
    EXPECT_EQ(type, NODE_DOCUMENT);
    EXPECT_EQ(name_of(document), u"#document");

    CComPtr<IXMLDOMNode> a;
    CComPtr<IXMLDOMNodeList> top;
    document->get_childNodes(&top);
    ASSERT_EQ(length_of(top), 3);
    // Positions count from 0, so the last of the three nodes, the element, is at 2.
    top->get_item(2, &a);
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    ASSERT_EQ(a->get_attributes(&attributes), S_OK);
    CComPtr<IXMLDOMNode> x;
    ASSERT_EQ(attributes->getNamedItem(CComBSTR(u"x"), &x), S_OK);
    x->get_nodeType(&type);
    EXPECT_EQ(type, NODE_ATTRIBUTE);
    CComVariant value;
    x->get_nodeValue(&value);
    EXPECT_EQ(to_u16string(value.bstrVal), u"1");
    CComPtr<IXMLDOMNode> missing;
    // Names are matched by case: the attribute is "x", so "X" finds nothing.
    EXPECT_EQ(attributes->getNamedItem(CComBSTR(u"X"), &missing), S_FALSE);
    EXPECT_EQ(missing, nullptr);

    CComPtr<IXMLDOMNodeList> texts;
    a->get_childNodes(&texts);
    // The plain text and the CDATA section stay two nodes and are not joined.
    ASSERT_EQ(length_of(texts), 2);
    CComPtr<IXMLDOMNode> cdata;
    texts->get_item(1, &cdata);
    EXPECT_EQ(name_of(cdata), u"#cdata-section");
    CComPtr<IXMLDOMNamedNodeMap> no_attributes;
    // Nodes other than elements may have no attribute map; here that is S_FALSE and not an error.
    EXPECT_EQ(cdata->get_attributes(&no_attributes), S_FALSE);
    CComPtr<IXMLDOMNode> beyond;
    EXPECT_EQ(texts->get_item(2, &beyond), S_FALSE);
    CComQIPtr<IXMLDOMElement> not_an_element(cdata);
    EXPECT_EQ(not_an_element, nullptr);
}

TEST_F(XmlDom, AppendMovesNodesAndRefusesImpossibleTrees) {
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(document.CoCreateInstance(CLSID_DOMDocument), S_OK);
    CComPtr<IXMLDOMElement> root;
    CComPtr<IXMLDOMElement> left;
    CComPtr<IXMLDOMElement> right;
    CComPtr<IXMLDOMElement> item;
    ASSERT_EQ(document->createElement(CComBSTR(u"root"), &root), S_OK);
    document->createElement(CComBSTR(u"left"), &left);
    document->createElement(CComBSTR(u"right"), &right);
    document->createElement(CComBSTR(u"item"), &item);
    CComPtr<IXMLDOMElement> bad;
    // A space is not allowed in an XML name, so no element is made.
    EXPECT_TRUE(FAILED(document->createElement(CComBSTR(u"a b"), &bad)));

    // Not in the tree until appended.
    CComPtr<IXMLDOMNodeList> top;
    document->get_childNodes(&top);
    EXPECT_EQ(length_of(top), 0);
    CComPtr<IXMLDOMNode> appended;
    ASSERT_EQ(document->appendChild(root, &appended), S_OK);
    // The result is the very node passed in, not a copy of it.
    EXPECT_EQ(appended.get(), static_cast<IXMLDOMNode*>(root.get()));
    EXPECT_EQ(length_of(top), 1);                              // the list is live
    EXPECT_TRUE(FAILED(document->appendChild(left, nullptr))); // one root only

    ASSERT_EQ(root->appendChild(left, nullptr), S_OK);
    ASSERT_EQ(root->appendChild(right, nullptr), S_OK);
    ASSERT_EQ(left->appendChild(item, nullptr), S_OK);
    ASSERT_EQ(right->appendChild(item, nullptr), S_OK); // moved, not copied
    // The item was put under left and then under right; a node has one parent, so left must now be
    // empty.
    CComPtr<IXMLDOMNodeList> left_children;
    CComPtr<IXMLDOMNodeList> right_children;
    left->get_childNodes(&left_children);
    right->get_childNodes(&right_children);
    EXPECT_EQ(length_of(left_children), 0);
    EXPECT_EQ(length_of(right_children), 1);

    EXPECT_TRUE(FAILED(item->appendChild(root, nullptr))); // into its own subtree
    EXPECT_TRUE(FAILED(root->appendChild(root, nullptr))); // into itself
    // A document cannot be a child, even of its own root.
    EXPECT_TRUE(FAILED(root->appendChild(document, nullptr)));
    EXPECT_TRUE(FAILED(root->appendChild(nullptr, nullptr)));

    CComPtr<IXMLDOMDocument> other = parse(u"<other/>");
    CComPtr<IXMLDOMNode> foreign = first_child(other);
    // A node belongs to the document that made it and is not taken into another's tree.
    EXPECT_TRUE(FAILED(root->appendChild(foreign, nullptr)));
}

TEST_F(XmlDom, ReloadingLeavesOldNodesUsableButDetached) {
    CComPtr<IXMLDOMDocument> document = parse(u"<old><kept/></old>");
    CComPtr<IXMLDOMNode> old_root = first_child(document);
    // Taken before the reload, to show that a list from the old tree still works afterwards.
    CComPtr<IXMLDOMNodeList> old_children;
    old_root->get_childNodes(&old_children);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(document->loadXML(CComBSTR(u"<new/>"), &ok), S_OK);
    EXPECT_EQ(name_of(old_root), u"old");
    EXPECT_EQ(length_of(old_children), 1);
    CComPtr<IXMLDOMNode> new_root = first_child(document);
    EXPECT_EQ(name_of(new_root), u"new");
    // The old root is readable but no longer part of this document, so it cannot be put back under
    // the new one.
    EXPECT_TRUE(FAILED(new_root->appendChild(old_root, nullptr)));

    // A failed load leaves the document empty.
    EXPECT_EQ(document->loadXML(CComBSTR(u"<broken>"), &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(first_child(document), nullptr);
    EXPECT_EQ(name_of(new_root), u"new");
}

TEST_F(XmlDom, DocumentTypesAndExternalEntitiesAreNeverUsed) {
    CComPtr<IXMLDOMDocument> document;
    ASSERT_EQ(document.CoCreateInstance(CLSID_DOMDocument), S_OK);
    // Both switches are turned on to show that even a caller who asks for external content and
    // validation does not get them.
    document->put_resolveExternals(VARIANT_TRUE);
    document->put_validateOnParse(VARIANT_TRUE);
    // Starts as true, so the false seen below must have been written by the call.
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(document->loadXML(CComBSTR(u"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                         u"<a>&e;</a>"),
                                &ok),
              S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    // An undeclared entity stays text; nothing is fetched for it.
    ok = VARIANT_FALSE;
    EXPECT_EQ(document->loadXML(CComBSTR(u"<a>&e;&lt;</a>"), &ok), S_OK);
    CComPtr<IXMLDOMNode> text = first_child(first_child(document));
    CComVariant value;
    text->get_nodeValue(&value);
    // In one text the built-in entity becomes "<" while the unknown one keeps its ampersand and
    // semicolon.
    EXPECT_EQ(to_u16string(value.bstrVal), u"&e;<");
}

TEST_F(XmlDom, SetAttributeTakesOnlyTextValuesAndXmlNames) {
    CComPtr<IXMLDOMDocument> document = parse(u"<a/>");
    CComQIPtr<IXMLDOMElement> a(first_child(document));
    ASSERT_TRUE(a);
    // A number is refused and not turned into the text "5"; the caller has to convert it first.
    EXPECT_EQ(a->setAttribute(CComBSTR(u"n"), CComVariant(LONG(5))), E_INVALIDARG);
    EXPECT_EQ(a->setAttribute(CComBSTR(u"bad name"), CComVariant(u"v")), E_INVALIDARG);
    EXPECT_EQ(a->setAttribute(nullptr, CComVariant(u"v")), E_INVALIDARG);
    // Empty text is still a text value, so the attribute is created.
    EXPECT_EQ(a->setAttribute(CComBSTR(u"n"), CComVariant(u"")), S_OK);
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    a->get_attributes(&attributes);
    CComPtr<IXMLDOMNode> n;
    EXPECT_EQ(attributes->getNamedItem(CComBSTR(u"n"), &n), S_OK);
    CComPtr<IXMLDOMNode> bad;
    // The refused call left nothing behind under that name.
    EXPECT_EQ(attributes->getNamedItem(CComBSTR(u"bad name"), &bad), S_FALSE);
}

} // namespace

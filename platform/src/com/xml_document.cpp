/*
 * Implements the XML document object: loading from a file or a text, saving, and making new
 * elements. Both loads turn their input into bytes and pass them to replace_content, which parses
 * into a fresh store and swaps it in whether or not the parse succeeded. Saving serialises the
 * current store and writes the result out. Bodies that may allocate run inside guarded, so
 * exceptions come back as error codes.
 */
#include "platform/file.h"

#include "class_factories.h"
#include "utf8_text.h"
#include "xml_objects.h"

namespace platform::com {

namespace {

// Larger files are refused rather than read into memory.
constexpr DWORD kMaxDocumentBytes = 64u << 20;

// The handheld path a VT_BSTR variant names; false for anything else.
bool path_of(const VARIANT& variant, std::u16string& path) {
    if (variant.vt != VT_BSTR)
        return false;
    path = to_u16string(variant.bstrVal);
    // A zero inside the path would end it early when it is passed on as a C string, and a
    // different file would be opened.
    return !path.empty() && path.find(u'\0') == std::u16string::npos;
}

bool read_document_file(const std::u16string& path, std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // Exactly 64 MiB (67108864 bytes) is still accepted.
    bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxDocumentBytes;
    if (ok) {
        bytes.resize(size);
        DWORD total = 0;
        while (ok && total < size) {
            DWORD done = 0;
            // A read may deliver less than asked, hence the loop. A read of 0 bytes before the
            // announced size counts as failure, which also keeps the loop from running forever.
            ok = ReadFile(file, bytes.data() + total, size - total, &done, nullptr) && done > 0;
            total += done;
        }
    }
    CloseHandle(file);
    return ok;
}

bool write_document_file(const std::u16string& path, const std::string& bytes) {
    // Keeps the remaining size within the DWORD that WriteFile takes.
    if (bytes.size() > 0x7FFFFFFFu)
        return false;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    std::size_t total = 0;
    while (ok && total < bytes.size()) {
        DWORD done = 0;
        ok = WriteFile(file, bytes.data() + total, DWORD(bytes.size() - total), &done, nullptr) &&
             done > 0;
        total += done;
    }
    // CloseHandle stands first so that it runs even after a failed write; its own failure also
    // fails the save.
    ok = CloseHandle(file) && ok;
    return ok;
}

// S_FALSE passes a SUCCEEDED test, so callers must compare with S_OK or look at `result` to notice
// a failed load.
HRESULT report(bool ok, VARIANT_BOOL* result) {
    if (result)
        *result = ok ? VARIANT_TRUE : VARIANT_FALSE;
    return ok ? S_OK : S_FALSE;
}

} // namespace

HRESULT XmlDocument::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Both identifiers yield the same pointer, as COM requires one fixed IUnknown address per
    // object.
    if (iid == IID_IUnknown || iid == IID_IXMLDOMNode)
        *object = static_cast<IXMLDOMNode*>(this);
    else if (iid == IID_IXMLDOMDocument)
        *object = static_cast<IXMLDOMDocument*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT XmlDocument::createElement(BSTR tag_name, IXMLDOMElement** element) {
    if (!element)
        return E_POINTER;
    *element = nullptr;
    return guarded([&]() -> HRESULT {
        std::string name;
        if (!utf16_to_utf8(to_u16string(tag_name), name) || !is_xml_name(name))
            return E_FAIL;
        // The new element starts under the store's `limbo` node, not in the document's own tree.
        pugi::xml_node node = store_->limbo.append_child(name.c_str());
        if (!node)
            return E_OUTOFMEMORY;
        *element = new (std::nothrow) XmlNode(this, store_, node, {});
        return *element ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT XmlDocument::put_async(VARIANT_BOOL async) {
    // Only stored: load parses before it returns, whatever the value.
    async_ = async;
    return S_OK;
}

HRESULT XmlDocument::put_resolveExternals(VARIANT_BOOL resolve) {
    resolve_externals_ = resolve;
    return S_OK;
}

HRESULT XmlDocument::put_validateOnParse(VARIANT_BOOL validate) {
    validate_on_parse_ = validate;
    return S_OK;
}

bool XmlDocument::replace_content(std::string_view bytes, bool bytes_are_utf8) {
    // Parsing into a new store leaves the old one untouched for anything else that still shares
    // it.
    auto store = std::make_shared<XmlStore>();
    const bool ok = parse_document(*store, bytes, bytes_are_utf8);
    store_ = std::move(store);
    return ok;
}

HRESULT XmlDocument::load(VARIANT source, VARIANT_BOOL* ok) {
    // Set before the body runs, so an early return or an exception also leaves VARIANT_FALSE.
    if (ok)
        *ok = VARIANT_FALSE;
    return guarded([&]() -> HRESULT {
        std::u16string path;
        if (!path_of(source, path))
            return E_INVALIDARG;
        std::string bytes;
        const bool read = read_document_file(path, bytes);
        // A read that broke off may have left partial data, which must not be parsed.
        if (!read)
            bytes.clear();
        // A failed load leaves the document empty, as a failed parse does.
        return report(replace_content(bytes, false) && read, ok);
    });
}

HRESULT XmlDocument::loadXML(BSTR text, VARIANT_BOOL* ok) {
    if (ok)
        *ok = VARIANT_FALSE;
    return guarded([&]() -> HRESULT {
        std::string utf8;
        const bool converted = utf16_to_utf8(to_u16string(text), utf8);
        if (!converted)
            utf8.clear();
        // replace_content stands before `converted` so that it always runs: text that cannot be
        // converted empties the document instead of leaving the old content.
        return report(replace_content(utf8, true) && converted, ok);
    });
}

HRESULT XmlDocument::save(VARIANT destination) {
    return guarded([&]() -> HRESULT {
        std::u16string path;
        if (!path_of(destination, path))
            return E_INVALIDARG;
        std::string text;
        // Serialising comes before the file is opened, because CREATE_ALWAYS discards the existing
        // content; a failure here leaves the file alone.
        if (!serialize_document(*store_, text))
            return E_FAIL;
        return write_document_file(path, text) ? S_OK : E_FAIL;
    });
}

HRESULT create_xml_document(REFIID iid, void** object) {
    return guarded([&]() -> HRESULT {
        XmlDocument* document = new XmlDocument;
        const HRESULT hr = document->QueryInterface(iid, object);
        // Gives up the creator's reference. After a successful query the caller's reference keeps
        // the object alive; after a failed one this destroys it.
        document->Release();
        return hr;
    });
}

} // namespace platform::com

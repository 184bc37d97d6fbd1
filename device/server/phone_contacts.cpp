// The contacts verb: the device keeps its contacts through the platform, like any program.
#include "device/server/control_verbs.h"
#include "device/server/phone_verbs.h"

#include "platform/com_ptr.h"
#include "platform/contacts.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace device {

namespace {

constexpr const char* kUsage =
    "usage: contacts add [--id N] [--first T] [--last T] [--company T] [--mobile T] "
    "[--business T] [--home T]\n"
    "       contacts list\n"
    "       contacts remove ID\n";

// COM for the verb's length on the device's thread.
class ComScope {
public:
    // The result is kept because only a successful CoInitializeEx may be balanced by
    // CoUninitialize. S_FALSE, for a thread that already has COM, counts as success and needs its
    // balance too.
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }

private:
    HRESULT hr_;
};

// The whole text must be a decimal number: "12a" stops at the "a" and is refused. Parsing into 64
// bits lets 4294967296 be read and then refused by the range check. 0 is refused because `add`
// uses it for "no id given". `oid` is left alone on failure.
bool parse_oid(const std::string& text, std::uint32_t& oid) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFFFFFFu)
        return false;
    oid = std::uint32_t(value);
    return true;
}

std::string hex(HRESULT hr) {
    char buffer[16];
    // The cast keeps a negative HRESULT to eight digits, so E_INVALIDARG prints as 0x80070057; ten
    // characters and the terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(hr));
    return buffer;
}

// A logged-on session; `out` says why there is none.
CComPtr<IPOutlookApp> log_on(std::string& out) {
    CComPtr<IPOutlookApp> app;
    HRESULT hr = app.CoCreateInstance(CLSID_Application);
    if (SUCCEEDED(hr))
        hr = app->Logon(0);
    if (FAILED(hr)) {
        // `list` searches this message for "no contacts" to tell an absent store from a broken
        // one, so the wording here and the search there must change together.
        out = hr == POOM_E_NOSTORE ? "the device has no contacts yet\n"
                                   : "the contacts store cannot be opened (" + hex(hr) + ")\n";
        return nullptr;
    }
    return app;
}

// Taking the getter as a member pointer lets `list` read its six columns in one loop. A failed
// read gives an empty text, so the columns after it keep their places.
std::string text_of(IContact& contact, HRESULT (IContact::*get)(BSTR*)) {
    CComBSTR text;
    if (FAILED((contact.*get)(&text)))
        return "";
    std::string s = utf8(text.str());
    // Tabs and line ends would break the listing's lines.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Checks all the arguments before it touches the store, so a usage mistake changes nothing.
// Returns 2 for bad arguments, 1 when the store refuses and 0 once the contact is saved.
int add(const std::vector<std::string>& args, std::string& out) {
    struct Field {
        const char* option;
        HRESULT (IContact::*put)(BSTR);
        std::u16string value;
        // Tells an option given with an empty text from one not given; only given fields are put.
        bool given;
    } fields[] = {
        {"--first", &IContact::put_FirstName, {}, false},
        {"--last", &IContact::put_LastName, {}, false},
        {"--company", &IContact::put_CompanyName, {}, false},
        {"--mobile", &IContact::put_MobileTelephoneNumber, {}, false},
        {"--business", &IContact::put_BusinessTelephoneNumber, {}, false},
        {"--home", &IContact::put_HomeTelephoneNumber, {}, false},
    };
    std::uint32_t oid = 0;
    // Options start after the verb and "add" and come in pairs. When one is repeated, the last
    // value wins.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            out = args[i] + " needs a value\n" + kUsage;
            return 2;
        }
        bool known = false;
        if (args[i] == "--id") {
            known = true;
            if (!parse_oid(args[i + 1], oid)) {
                out = "--id takes a number from 1 to 4294967295, not \"" + args[i + 1] + "\"\n";
                return 2;
            }
        }
        for (Field& f : fields)
            if (args[i] == f.option) {
                known = true;
                f.value = utf16(args[i + 1]);
                f.given = true;
            }
        if (!known) {
            out = "unknown option \"" + args[i] + "\"\n" + kUsage;
            return 2;
        }
    }
    // A contact with neither a name nor a number is a blank row nobody can call or find.
    bool any = false;
    // Spaces alone do not count, so --first " " with nothing else is refused; one field with other
    // text is enough.
    for (const Field& f : fields)
        any = any || f.value.find_first_not_of(u' ') != std::u16string::npos;
    if (!any) {
        out = "a contact needs a name or a number: give --first, --last, --company, --mobile, "
              "--business or --home\n" +
              std::string(kUsage);
        return 2;
    }
    // This comes before the logon, which fails with POOM_E_NOSTORE while there is no store.
    if (!PlatformDevice_CreateContactsStore()) {
        out = "the contacts store cannot be made\n";
        return 1;
    }
    CComPtr<IPOutlookApp> app = log_on(out);
    if (!app)
        return 1;
    CComPtr<IContact> contact;
    HRESULT hr = app->CreateItem(olContactItem, &contact);
    // From here the first failure stays in `hr` and skips every later step up to the Logoff, so a
    // contact with a refused field is not saved.
    for (Field& f : fields)
        if (SUCCEEDED(hr) && f.given)
            hr = (contact->*f.put)(CComBSTR(f.value));
    // Ids above 2147483647 turn negative as a LONG and are turned back when printed: 4294967295
    // goes in as -1 and comes out as 4294967295.
    if (SUCCEEDED(hr) && oid != 0)
        hr = contact->put_Oid(LONG(oid));
    if (SUCCEEDED(hr))
        hr = contact->Save();
    LONG saved = 0;
    if (SUCCEEDED(hr))
        hr = contact->get_Oid(&saved);
    // Runs on success and failure alike, before any return that follows the logon, and leaves `hr`
    // as it was for the message below.
    app->Logoff();
    if (FAILED(hr)) {
        out = hr == E_INVALIDARG ? "the id " + std::to_string(oid) + " is taken\n"
                                 : "the contact cannot be saved (" + hex(hr) + ")\n";
        return 1;
    }
    out = std::to_string(std::uint32_t(saved)) + "\n";
    return 0;
}

int list(std::string& out) {
    CComPtr<IPOutlookApp> app = log_on(out);
    // A device without a store simply has an empty list: the message is cleared and the verb
    // succeeds. Other logon failures keep their message and return 1.
    if (!app)
        return out.find("no contacts") != std::string::npos ? (out.clear(), 0) : 1;
    CComPtr<IFolder> folder;
    CComPtr<IPOutlookItemCollection> items;
    int count = 0;
    HRESULT hr = app->GetDefaultFolder(olFolderContacts, &folder);
    if (SUCCEEDED(hr))
        hr = folder->get_Items(&items);
    if (SUCCEEDED(hr))
        hr = items->get_Count(&count);
    // The collection counts from 1, so the last item is `count` itself.
    for (int i = 1; SUCCEEDED(hr) && i <= count; ++i) {
        CComPtr<IContact> contact;
        // This failure is not put in `hr`, so one unreadable contact is left out and the rest are
        // still listed.
        if (FAILED(items->Item(i, &contact)))
            continue;
        LONG oid = 0;
        contact->get_Oid(&oid);
        out += std::to_string(std::uint32_t(oid));
        for (auto get :
             {&IContact::get_FirstName, &IContact::get_LastName, &IContact::get_CompanyName,
              &IContact::get_MobileTelephoneNumber, &IContact::get_BusinessTelephoneNumber,
              &IContact::get_HomeTelephoneNumber})
            out += "\t" + text_of(*contact, get);
        out += "\n";
    }
    app->Logoff();
    if (FAILED(hr)) {
        out = "the contacts cannot be read (" + hex(hr) + ")\n";
        return 1;
    }
    return 0;
}

// Ids follow the same rules as in `add`. The messages repeat the id as typed, so "007" removes
// contact 7 and answers "removed 007".
int remove(const std::string& id, std::string& out) {
    std::uint32_t oid = 0;
    if (!parse_oid(id, oid)) {
        out = "not a contact id: \"" + id + "\"\n";
        return 2;
    }
    CComPtr<IPOutlookApp> app = log_on(out);
    if (!app)
        return 1;
    CComPtr<IContact> contact;
    HRESULT hr = app->GetItemFromOid(LONG(oid), &contact);
    if (SUCCEEDED(hr))
        hr = contact->Delete();
    app->Logoff();
    if (FAILED(hr)) {
        out = hr == POOM_E_NOITEM ? "no contact has the id " + id + "\n"
                                  : "the contact cannot be removed (" + hex(hr) + ")\n";
        return 1;
    }
    out = "removed " + id + "\n";
    return 0;
}

} // namespace

int verb_contacts(Server&, const std::vector<std::string>& args, std::string& out) {
    // Declared first so that it ends last: the interface pointers are locals of the functions
    // called below and are released before COM is closed.
    ComScope com;
    // `add` checks its own options, so further arguments are let through; `list` and `remove` need
    // an exact count, and anything else gets the usage text.
    if (args.size() >= 2 && args[1] == "add")
        return add(args, out);
    if (args.size() == 2 && args[1] == "list")
        return list(out);
    if (args.size() == 3 && args[1] == "remove")
        return remove(args[2], out);
    out = kUsage;
    return 2;
}

} // namespace device

// "Contacts", "\Windows\poutlook.exe": the handheld's contacts in a list with their object ids,
// chosen by a tap or Up and Down, and on the menu bar's "Menu" (the right soft key) the menu
// extensions registered for the Contacts program. Choosing one loads its library and calls its
// CePimCommand with the chosen contact. `--invoke ADDIN ID...` does the same without a window,
// for the add-in registered as ADDIN and the ids given.
#include "device/programs/stand_in/stand_in_window.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/contacts.h"
#include "platform/gdi_text.h"
#include "platform/library.h"
#include "platform/menu.h"
#include "platform/pim_extension.h"
#include "platform/program_entry.h"
#include "platform/registry.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Lists the contacts and passes the chosen one to add-in libraries named in the registry. WinMain
// either runs the --invoke line and returns, or reads the contacts once and gives its callbacks to
// run_page. These share g_book: paint scrolls to the selection and records the rows it drew, tap
// looks a point up in those rows, list_menu stores the add-ins it lists, and command finds its
// add-in there by the item's id. Both ways end in invoke, which loads the library, calls it and
// frees it again.
struct Contact {
    LONG oid = 0;
    std::u16string name;
};

// One registered extension. The key is the name of its registry subkey, which --invoke compares
// with its argument.
struct AddIn {
    std::u16string key;
    std::u16string menu;
    std::u16string library;
};

// The state the page's callbacks share. rows and first belong together: rows[i] is where paint
// last drew contact first + i.
struct Book {
    std::vector<Contact> contacts;
    int selected = 0; // -1: none
    int first = 0;    // the contact in the top row
    std::vector<RECT> rows;
    std::vector<AddIn> add_ins; // as the menu last listed them
};

// The menu's first add-in item; the others follow.
constexpr UINT kFirstAddIn = 100;

Book g_book;

// Calls the given getter on the contact. A failed call and a null string both give empty text, so
// callers need to test only for that.
std::u16string text_of(IContact* item, HRESULT (IContact::*get)(BSTR*)) {
    CComBSTR text;
    return SUCCEEDED((item->*get)(&text)) && text.m_str ? std::u16string(text.str())
                                                        : std::u16string();
}

// Copies ids and names into plain values, so nothing from the COM objects is needed once this
// returns. It gives an empty list when the application cannot be created or logged on to, and
// needs COM initialized by the caller.
std::vector<Contact> read_contacts() {
    std::vector<Contact> out;
    CComPtr<IPOutlookApp> app;
    if (FAILED(app.CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER)) ||
        FAILED(app->Logon(0)))
        return out;
    CComPtr<IFolder> folder;
    CComPtr<IPOutlookItemCollection> items;
    int count = 0;
    if (SUCCEEDED(app->GetDefaultFolder(olFolderContacts, &folder)) &&
        SUCCEEDED(folder->get_Items(&items)) && SUCCEEDED(items->get_Count(&count))) {
        // The collection counts from 1. An item that cannot be fetched is left out and the others
        // are still read.
        for (int i = 1; i <= count; ++i) {
            CComPtr<IContact> item;
            if (FAILED(items->Item(i, &item)))
                continue;
            Contact c;
            item->get_Oid(&c.oid);
            const std::u16string first = text_of(item, &IContact::get_FirstName);
            const std::u16string last = text_of(item, &IContact::get_LastName);
            // The space goes in only when both names are there, so a contact with one name has no
            // stray blank at either end. One with neither falls back on the company.
            c.name = first.empty() || last.empty() ? first + last : first + u" " + last;
            if (c.name.empty())
                c.name = text_of(item, &IContact::get_CompanyName);
            out.push_back(c);
        }
    }
    app->Logoff();
    return out;
}

std::u16string read_string(HKEY key, const char16_t* name) {
    char16_t buffer[MAX_PATH + 1] = {};
    // One character less than the buffer is offered, so the last one stays zero and ends the
    // string even if the value was stored without a terminator. A value that is too long fails the
    // call and reads as empty.
    DWORD size = sizeof buffer - sizeof(char16_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return std::u16string();
    return std::u16string(buffer);
}

// The registered add-ins in the registry's order; those without a menu text or library are
// left out.
std::vector<AddIn> read_add_ins() {
    std::vector<AddIn> out;
    HKEY add_ins = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPimContactsAddIns, 0, KEY_READ, &add_ins) !=
        ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        char16_t name[MAX_PATH + 1] = {};
        // The call overwrites size with the length of the name, so it has to be set again for each
        // subkey.
        DWORD size = MAX_PATH;
        if (RegEnumKeyExW(add_ins, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // A subkey that cannot be opened is passed over; only a failing enumeration ends the loop.
        HKEY key = nullptr;
        if (RegOpenKeyExW(add_ins, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        AddIn a{name, read_string(key, u"Menu"), read_string(key, u"DLL")};
        RegCloseKey(key);
        if (!a.menu.empty() && !a.library.empty())
            out.push_back(a);
    }
    RegCloseKey(add_ins);
    return out;
}

// Loads the add-in and hands it the ids; false when it cannot be loaded or has no entry.
bool invoke(HWND window, const AddIn& add_in, const std::vector<std::uint32_t>& ids) {
    HMODULE library = LoadLibraryW(add_in.library.c_str());
    if (!library)
        return false;
    auto command = reinterpret_cast<PFN_CE_PIM_COMMAND>(GetProcAddressW(library, u"CePimCommand"));
    if (command) {
        std::vector<HANDLE> items;
        // The add-in gets the object ids themselves, widened to the size of a handle; they are not
        // handles to be closed.
        for (std::uint32_t id : ids)
            items.push_back(reinterpret_cast<HANDLE>(std::uintptr_t(id)));
        command(window, PIM_ITEM_CONTACT, UINT(items.size()),
                items.empty() ? nullptr : items.data(), nullptr);
    }
    // The library is freed only after the command has returned, and the pointer is not called
    // again. The result tells that the entry was found and called, not how the command fared.
    FreeLibrary(library);
    return command != nullptr;
}

std::u16string decimal(std::uint32_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void paint(HDC dc, const RECT& client) {
    stand_in::PagePainter page(dc, client, u"Contacts");
    // Rebuilt at each paint, so a tap can meet only rows that are on the screen now.
    g_book.rows.clear();
    // The rows that fit, scrolled so that the chosen contact is among them.
    const int fit = std::max(1, int(client.bottom - page.top) / page.row);
    // Moves the list as little as needed. With 4 rows fitting, first at 0 and contact 6 chosen,
    // first becomes 6 - 4 + 1 = 3 and the chosen one is in the bottom row. At least one row is
    // assumed, even in a very low window.
    if (g_book.selected >= 0 && g_book.selected < g_book.first)
        g_book.first = g_book.selected;
    if (g_book.selected >= g_book.first + fit)
        g_book.first = g_book.selected - fit + 1;
    int top = page.top;
    // A row that would run past the bottom is neither drawn nor recorded.
    for (std::size_t i = std::size_t(g_book.first);
         i < g_book.contacts.size() && top + page.row <= client.bottom; ++i) {
        const RECT row{page.left, top, page.right, top + page.row};
        if (int(i) == g_book.selected)
            stand_in::fill(dc, row, RGB(0xC8, 0xDC, 0xF8));
        const Contact& c = g_book.contacts[i];
        const std::u16string id = u"#" + decimal(std::uint32_t(c.oid));
        // The id is measured first and the name gets what is left, so a long name ends in an
        // ellipsis and does not run into the id.
        SIZE id_size{};
        GetTextExtentPoint32W(dc, id.c_str(), int(id.size()), &id_size);
        const int id_left = row.right - page.margin / 2 - id_size.cx;
        page.text(c.name,
                  RECT{row.left + page.margin / 2, row.top, id_left - page.margin / 2, row.bottom},
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        page.text(id, RECT{id_left, row.top, row.right - page.margin / 2, row.bottom},
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        g_book.rows.push_back(row);
        top += page.row;
    }
    if (g_book.contacts.empty())
        page.text(u"No contacts", RECT{page.left, page.top, page.right, page.top + page.row},
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The menu's items: one per add-in, greyed while no contact is chosen.
void list_menu(HMENU menu) {
    // Read anew each time the menu is listed, and kept so that command resolves an id against the
    // same list the user saw.
    g_book.add_ins = read_add_ins();
    for (std::size_t i = 0; i < g_book.add_ins.size(); ++i)
        AppendMenuW(menu, MF_STRING | (g_book.selected < 0 ? MF_GRAYED : 0), kFirstAddIn + i,
                    g_book.add_ins[i].menu.c_str());
    // The greyed line has id 0, below kFirstAddIn, so command would ignore it.
    if (g_book.add_ins.empty())
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, u"(no extensions)");
}

void command(UINT id) {
    // Item 102 is add-in 2. For an id below kFirstAddIn the subtraction wraps around, which is why
    // the id itself is tested too.
    const std::size_t index = id - kFirstAddIn;
    if (id >= kFirstAddIn && index < g_book.add_ins.size() && g_book.selected >= 0)
        invoke(GetActiveWindow(), g_book.add_ins[index],
               {std::uint32_t(g_book.contacts[std::size_t(g_book.selected)].oid)});
}

// A tap outside the rows keeps the selection. With first at 3, a tap on the third row chooses
// contact 5.
void tap(POINT at) {
    for (std::size_t i = 0; i < g_book.rows.size(); ++i)
        if (stand_in::inside(g_book.rows[i], at))
            g_book.selected = g_book.first + int(i);
}

// Returns true only when the selection moved, so Up on the first contact and Down on the last
// count as not handled. An empty list, with -1 selected, passes neither test.
bool key(UINT virtual_key) {
    const int count = int(g_book.contacts.size());
    if (virtual_key == VK_DOWN && g_book.selected + 1 < count)
        ++g_book.selected;
    else if (virtual_key == VK_UP && g_book.selected > 0)
        --g_book.selected;
    else
        return false;
    return true;
}

// Splits at spaces, and several in a row count as one. Quotes have no special meaning, so an
// argument cannot contain a space. A null line gives no words.
std::vector<std::u16string> words(const char16_t* line) {
    std::vector<std::u16string> out;
    std::u16string word;
    for (const char16_t* p = line ? line : u""; *p; ++p) {
        if (*p == u' ') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += *p;
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

// `--invoke ADDIN ID...`: 0 when the add-in was called, 2 for a wrong line, 1 otherwise.
int invoke_from_line(const std::vector<std::u16string>& args) {
    if (args.size() < 2)
        return 2;
    // The ids are checked before the registry is read, so one bad id means that no add-in is
    // called. Giving no ids is allowed and passes an empty list.
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 2; i < args.size(); ++i) {
        std::string digits(args[i].begin(), args[i].end());
        char* end = nullptr;
        const unsigned long long id = std::strtoull(digits.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value, so that is refused separately. A
        // number too large for it comes back as its maximum and fails the 32-bit limit.
        if (digits.empty() || *end || digits[0] == '-' || id > 0xFFFFFFFFull)
            return 2;
        ids.push_back(std::uint32_t(id));
    }
    // The name must match exactly. An add-in that read_add_ins leaves out is not found here
    // either, and the result is 1.
    for (const AddIn& a : read_add_ins())
        if (a.key == args[1])
            return invoke(nullptr, a, ids) ? 0 : 1;
    return 1;
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::vector<std::u16string> args = words(command_line);
    if (!args.empty() && args[0] == u"--invoke")
        return invoke_from_line(args);
    // COM has to be ready before read_contacts creates its object, and is shut down only after the
    // page has closed.
    CoInitializeEx(nullptr, 0);
    g_book.contacts = read_contacts();
    // The first contact starts out chosen; -1 for an empty list is what greys the menu's items.
    g_book.selected = g_book.contacts.empty() ? -1 : 0;
    const int exit_code =
        stand_in::run_page(stand_in::Page{u"Contacts", paint, tap, key, list_menu, command});
    CoUninitialize();
    return exit_code;
}

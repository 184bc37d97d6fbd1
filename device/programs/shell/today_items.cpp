/*
 * Loads the DLL-backed Today items named in the registry into the one shared Screen and takes them
 * out again. A load first unloads what is held, then moves a name left by a faulted run into the
 * "Skip" value, then walks the subkeys and runs the entry of each item it accepts. "Entering" and
 * "Skip" live in the registry, so they outlast the shell and carry the outcome of one run into the
 * next.
 */
#include "device/programs/shell/today_items.h"

#include "device/programs/shell/today_guard.h"
#include "device/programs/shell/today_registry.h"

#include <cstdio>
#include <string>

namespace shell::today {
namespace {

constexpr char16_t kItemsKey[] = u"SOFTWARE\\Microsoft\\Today\\Items";

// For the log line only: control characters and units from 0x80 up become '?', so a surrogate pair
// prints as two.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 && c >= 0x20 ? char(c) : '?';
    return out;
}

// "Skip" holds one name per line, each ended by a newline. The newline put in front lets the first
// name match like the others, and whole lines are compared: with "Ab\n" stored, "Ab" is found and
// "A" is not.
bool skipped(const std::u16string& name) {
    std::u16string skip = state_text(u"Skip");
    return (u"\n" + skip).find(u"\n" + name + u"\n") != std::u16string::npos;
}

void load_item(HWND desktop, HKEY items, const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(items, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // These defaults stand when a value is missing or malformed, because read_dword then leaves
    // its output alone: such an item counts as enabled and not of a loadable type.
    DWORD type = 0, enabled = 1, selectability = 0;
    std::u16string dll;
    bool wanted = read_dword(key, u"Type", type) && type == TODAY_ITEM_DLL &&
                  read_text(key, u"DLL", dll) && !dll.empty();
    read_dword(key, u"Enabled", enabled);
    read_dword(key, u"Selectability", selectability);
    RegCloseKey(key);
    if (!wanted || name.size() >= MAX_PATH || dll.size() >= MAX_PATH || skipped(name))
        return;
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module)
        return;
    auto entry = reinterpret_cast<PFN_INITIALIZE_CUSTOM_ITEM>(
        GetProcAddressW(module, MAKEINTRESOURCEW(TODAY_ITEM_ENTRY_ORDINAL)));
    if (!entry) {
        FreeLibrary(module);
        return;
    }
    auto item = std::make_unique<Item>();
    // `copy` writes no terminator; the zeroed `list` supplies it, which is why names of MAX_PATH
    // or more were turned away above.
    name.copy(item->list.szName, name.size());
    dll.copy(item->list.szDLLPath, dll.size());
    item->list.type = type;
    item->list.fEnabled = enabled != 0;
    item->list.selectability = selectability;
    item->list.hinstDLL = module;
    item->module = module;
    // Should the entry end the shell, the shell started again finds the name and skips the item.
    write_state(u"Entering", name);
    {
        ItemCall call(name.c_str(), true);
        item->list.hwndCustom = entry(&item->list, desktop);
    }
    // Reached only when the entry returned, so a name still stored at the next load means that it
    // did not.
    delete_state(u"Entering");
    // A fault in the item's window ends the shell with the item's name left for the next one.
    if (item->list.hwndCustom)
        guard_window(item->list.hwndCustom, name.c_str());
    if (!item->list.hwndCustom) {
        // No item: nothing of the library lives on the screen, so it goes at once.
        FreeLibrary(module);
        item->module = nullptr;
    }
    // An item without a window is kept too and holds its index; layout and selection pass over it.
    screen().items.push_back(std::move(item));
}

void unload_item(Item& item) {
    if (item.list.hwndCustom && IsWindow(item.list.hwndCustom))
        DestroyWindow(item.list.hwndCustom);
    // The window's procedure is code in the library, so a window that is still there keeps the
    // library loaded.
    if (item.list.hwndCustom && IsWindow(item.list.hwndCustom))
        return;
    if (item.module)
        FreeLibrary(item.module);
}

} // namespace

Screen& screen() {
    static Screen s;
    return s;
}

void unload_items() {
    Screen& s = screen();
    for (auto& item : s.items)
        unload_item(*item);
    s.items.clear();
    // The selection is an index into the list just emptied.
    s.selected = -1;
}

// load_items reads the list while it loads, so this has to come before it to bring an item back.
void forget_skipped() {
    write_state(u"Skip", u"");
}

void load_items() {
    unload_items();
    // The item that ended the shell in its entry or its window is skipped until the next reload.
    static const std::u16string faulted = take_item_that_ended_the_shell();
    // The fault's name counts at the first load only; otherwise each reload would put back an item
    // that forget_skipped had just released.
    static bool faulted_noted = false;
    std::u16string crashed = state_text(u"Entering");
    if (crashed.empty() && !faulted_noted)
        crashed = faulted;
    faulted_noted = true;
    if (!crashed.empty()) {
        // Stored before "Entering" is deleted, so the name is in one of the two values at every
        // moment.
        write_state(u"Skip", state_text(u"Skip") + crashed + u"\n");
        delete_state(u"Entering");
        std::fprintf(stderr, "shell: the Today item \"%s\" ended the shell; it is skipped\n",
                     narrow(crashed).c_str());
    }
    if (HKEY items = open_machine_key(kItemsKey, false)) {
        for (DWORD i = 0;; ++i) {
            WCHAR name[MAX_PATH] = {};
            // In and out: the call replaces it with the name's length, so it is set again for each
            // subkey.
            DWORD size = MAX_PATH;
            if (RegEnumKeyExW(items, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            load_item(screen().desktop, items, name);
        }
        RegCloseKey(items);
    }
}

} // namespace shell::today

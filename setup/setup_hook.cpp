#include "setup/setup_hook.h"

#include "foundation/path.h"
#include "foundation/registry.h"
#include "foundation/shortcut_file.h"

#include "platform/file.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace setup {
namespace {

// The plug-ins stay in the product's fixed folder whatever folder the package went to.
constexpr const char16_t* kTodayLibrary = u"%program_files%/Zarni/Talkmesh/TalkmeshToday.dll";
constexpr const char16_t* kAssignLibrary = u"%program_files%/Zarni/Talkmesh/TalkmeshAssign.dll";
constexpr const char16_t* kAutorunShortcut = u"%startup%/Talkmesh auto.lnk";
constexpr WPARAM kTodayReload = 0xF2;
// The Smartphone's hold keys: each runs the command of its shortcut in the Windows folder.
constexpr const char16_t* kHoldKeys[] = {u"Long_HOME", u"Long_CAMERA", u"Long_POC", u"Long_VolUp"};
// The file the main program holds open while it runs; left closed, it outlives the program.
constexpr const char16_t* kRunningMarker = u"running";

bool names_product(const std::u16string& command) {
    return command.find(u"Talkmesh") != std::u16string::npos;
}

void give_buttons_back() {
    for (const std::u16string& name : os::reg_subkeys(kButtonKeys)) {
        const std::u16string key = std::u16string(kButtonKeys) + u"\\" + name;
        std::u16string command;
        std::u16string reset;
        os::reg_read_string(key, u"", command);
        os::reg_read_string(key, u"ResetCmd", reset);
        if (names_product(reset)) {
            reset.clear();
            os::reg_write_string(key, u"ResetCmd", reset);
        }
        if (names_product(command))
            os::reg_write_string(key, u"", reset);
    }
}

// A hold key running one of the product's commands gets back the command it ran before; with
// none kept it runs nothing, rather than a program that is gone.
void give_hold_keys_back() {
    for (const char16_t* name : kHoldKeys) {
        const std::u16string shortcut =
            os::expand_path(u"%windows%/" + std::u16string(name) + u".lnk");
        if (!names_product(os::read_shortcut_command(shortcut)))
            continue;
        std::u16string saved;
        os::reg_read_string(kSavedHoldKeys, name, saved);
        DeleteFileW(shortcut.c_str());
        if (!saved.empty() && !names_product(saved))
            SHCreateShortcut(shortcut.c_str(), saved.c_str());
    }
    reg_delete_key(kSavedHoldKeys);
}

} // namespace

void register_today_item(bool on) {
    if (on) {
        os::reg_write_string(kTodayItemKey, u"DLL", os::expand_path(kTodayLibrary));
        os::reg_write_dword(kTodayItemKey, u"Type", 4);
        os::reg_write_dword(kTodayItemKey, u"Selectability", 1);
        os::reg_write_dword(kTodayItemKey, u"Enabled", 1);
    } else {
        reg_delete_key(kTodayItemKey);
    }
    PostMessageW(HWND_BROADCAST, WM_WININICHANGE, kTodayReload, 0);
}

bool reg_delete_key(const std::u16string& key_path) {
    HKEY root = nullptr;
    const std::u16string subkey = os::reg_split_root(key_path, root);
    return root && RegDeleteKeyW(root, subkey.c_str()) == ERROR_SUCCESS;
}

} // namespace setup

int Install_Init(HWND, int, int, LPCWSTR, LPCWSTR) {
    setup::register_today_item(false);
    os::reg_write_string(setup::kContactsAddInKey, u"DLL", os::expand_path(setup::kAssignLibrary));
    os::reg_write_string(setup::kContactsAddInKey, u"Menu", u"Assign voice command");
    return 0;
}

int Install_Exit(HWND, LPCWSTR, int, int, int, int, int) {
    setup::register_today_item(true);
    return 0;
}

int Uninstall_Init(HWND, LPCWSTR folder) {
    setup::register_today_item(false);
    if (folder && *folder)
        DeleteFileW(os::join_path(folder, setup::kRunningMarker).c_str());
    DeleteFileW(os::expand_path(setup::kAutorunShortcut).c_str());
    setup::reg_delete_key(setup::kContactsAddInKey);
    setup::give_buttons_back();
    setup::give_hold_keys_back();
    return 0;
}

int Uninstall_Exit(HWND) {
    return 0;
}
